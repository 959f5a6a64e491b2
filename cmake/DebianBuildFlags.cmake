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
  # The build folder is named too, after the source tree's mapping, so that the programs do
  # not depend on where they were built: GCC takes the last mapping that matches.
  set(CMAKE_CXX_FLAGS
      "${debian_CPPFLAGS} ${debian_CXXFLAGS} -ffile-prefix-map=${CMAKE_BINARY_DIR}=build ${CMAKE_CXX_FLAGS}")
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS "${debian_LDFLAGS} ${CMAKE_${kind}_LINKER_FLAGS}")
  endforeach()
  message(STATUS "Debian's build flags: ${debian_CPPFLAGS} ${debian_CXXFLAGS} ${debian_LDFLAGS}")
endif()
