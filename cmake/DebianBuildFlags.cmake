# The compiler and linker flags that Debian asks of its packages, from dpkg-buildflags with
# every hardening feature (stack protector, _FORTIFY_SOURCE, read-only relocations bound at
# start-up); the environment's DEB_*FLAGS_* settings reach dpkg-buildflags as they stand.
# Optimised Linux builds take them; sanitizer, fuzzing, debug and cross builds do not.
set(debian_flags_default OFF)
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND NOT LARKSPAN_SANITIZE AND NOT LARKSPAN_BUILD_FUZZERS
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)
  if(DPKG_BUILDFLAGS_EXECUTABLE)
    set(debian_flags_default ON)
  endif()
endif()
option(LARKSPAN_DEBIAN_BUILD_FLAGS "Build with the flags of dpkg-buildflags" ${debian_flags_default})

if(LARKSPAN_DEBIAN_BUILD_FLAGS)
  find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # dpkg-buildflags maps the folder it runs in, the source tree, to "." in debug information.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS_EXECUTABLE} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # The source tree and the build folder are named too, as given and with their links
  # resolved (the compiler sees both), so that the programs do not depend on where they were
  # built. The build folder comes last, since it may lie in the source tree and GCC takes the
  # last mapping that matches.
  set(prefix_maps "")
  foreach(folder_and_name IN ITEMS "${PROJECT_SOURCE_DIR}|." "${CMAKE_BINARY_DIR}|build")
    string(REPLACE "|" ";" folder_and_name "${folder_and_name}")
    list(GET folder_and_name 0 folder)
    list(GET folder_and_name 1 name)
    file(REAL_PATH "${folder}" real_folder)
    list(APPEND prefix_maps "-ffile-prefix-map=${folder}=${name}")
    if(NOT real_folder STREQUAL folder)
      list(APPEND prefix_maps "-ffile-prefix-map=${real_folder}=${name}")
    endif()
  endforeach()
  list(JOIN prefix_maps " " prefix_maps)
  set(CMAKE_CXX_FLAGS "${debian_CPPFLAGS} ${debian_CXXFLAGS} ${prefix_maps} ${CMAKE_CXX_FLAGS}")
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS "${debian_LDFLAGS} ${CMAKE_${kind}_LINKER_FLAGS}")
  endforeach()
  message(STATUS "Debian's build flags: ${debian_CPPFLAGS} ${debian_CXXFLAGS} ${debian_LDFLAGS}")
endif()
