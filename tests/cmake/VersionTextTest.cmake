# The version text for each kind of `git describe` answer (cmake -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VersionText.cmake)

set(cases
  "0.1.0|v0.1.0|0.1.0"
  "0.1.0|v0.1.0-dirty|0.1.0+dirty"
  "0.1.0|v0.1.0-12-g1a2b3c4|0.1.0+12.g1a2b3c4"
  "0.1.0|v0.1.0-12-g1a2b3c4-dirty|0.1.0+12.g1a2b3c4.dirty"
  "0.2.0|v0.1.0-3-gabcdef0|0.2.0+3.gabcdef0"
  "0.1.0|1a2b3c4|0.1.0+g1a2b3c4"
  "0.1.0|1a2b3c4-dirty|0.1.0+g1a2b3c4.dirty"
  "0.1.0|57-g1a2b3c4|0.1.0+57.g1a2b3c4"
  "0.1.0|57-g1a2b3c4-dirty|0.1.0+57.g1a2b3c4.dirty"
  "0.1.0||0.1.0"
  "1.10.0|v1.1.0|1.10.0+v1.1.0"
  "0.1.0|v0.1.0-rc_1|0.1.0+v0.1.0.rc.1"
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
if(failures)
  message(FATAL_ERROR "${failures} version text(s) wrong")
endif()
