# The version text for each kind of `git describe` answer, and, given DPKG, the order in which
# Debian's tools sort those versions (cmake [-DDPKG=/usr/bin/dpkg] -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VersionText.cmake)

set(cases
  "0.1.0|v0.1.0|0.1.0"
  "0.1.0|v0.1.0-dirty|0.1.0+dirty"
  "0.1.0|v0.1.0-12-g1a2b3c4|0.1.0+12.g1a2b3c4"
  "0.1.0|v0.1.0-12-g1a2b3c4-dirty|0.1.0+12.g1a2b3c4.dirty"
  "0.2.0|v0.1.0-3-gabcdef0|0.2.0~3.gabcdef0"
  "0.2.0|v0.1.0-3-gabcdef0-dirty|0.2.0~3.gabcdef0.dirty"
  "0.1.0|1a2b3c4|0.1.0~g1a2b3c4"
  "0.1.0|1a2b3c4-dirty|0.1.0~g1a2b3c4.dirty"
  "0.1.0|57-g1a2b3c4|0.1.0~57.g1a2b3c4"
  "0.1.0|57-g1a2b3c4-dirty|0.1.0~57.g1a2b3c4.dirty"
  "0.1.0||0.1.0"
  "1.10.0|v1.1.0|1.10.0~v1.1.0"
  "1.1.0|v1.1.00-4-g1a2b3c4|1.1.0~4.g1a2b3c4"
  "0.1.0|v0.1.0-rc_1|0.1.0~v0.1.0.rc.1"
)
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 project_version)
  list(GET fields 1 describe)
  list(GET fields 2 expected)
  larkspan_version_text(actual "${project_version}" "${describe}")
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "project ${project_version}, describe '${describe}': "
                       "got '${actual}', expected '${expected}'")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# Each pair is "lower|higher", each side "project version/describe": an upgrade from the
# lower to the higher must be one for apt.
set(orders
  "0.1.0/57-g1a2b3c4|0.1.0/v0.1.0"
  "0.1.0/57-g1a2b3c4-dirty|0.1.0/v0.1.0"
  "0.1.0/1a2b3c4|0.1.0/v0.1.0"
  "0.1.0/9-gfedcba9|0.1.0/10-g1a2b3c4"
  "0.1.0/57-g1a2b3c4|0.1.0/57-g1a2b3c4-dirty"
  "0.1.0/v0.1.0|0.1.0/v0.1.0-1-g1a2b3c4"
  "0.1.0/v0.1.0|0.2.0/v0.1.0-1-g1a2b3c4"
  "0.2.0/v0.1.0-1-g1a2b3c4|0.2.0/v0.1.0-2-gabcdef0"
  "0.2.0/v0.1.0-40-g1a2b3c4|0.2.0/v0.2.0"
  "0.1.0/v0.1.0-12-g1a2b3c4|0.2.0/v0.1.0-12-g1a2b3c4"
)
if(DPKG)
  foreach(order IN LISTS orders)
    string(REPLACE "|" ";" sides "${order}")
    set(texts "")
    foreach(side IN LISTS sides)
      string(REPLACE "/" ";" parts "${side}")
      list(GET parts 0 project_version)
      list(GET parts 1 describe)
      larkspan_version_text(text "${project_version}" "${describe}")
      list(APPEND texts "${text}")
    endforeach()
    list(GET texts 0 lower)
    list(GET texts 1 higher)
    execute_process(COMMAND ${DPKG} --compare-versions "${lower}" lt "${higher}"
                    RESULT_VARIABLE below)
    if(NOT below EQUAL 0)
      message(SEND_ERROR "dpkg does not sort ${lower} below ${higher}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endif()
if(failures)
  message(FATAL_ERROR "${failures} version text(s) wrong")
endif()
