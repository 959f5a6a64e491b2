# Run at every build (cmake -P): writes the product version for the core library
# (ProductVersion.cpp), the Windows resources (ProductVersion.rc.h) and the packaging scripts
# (ProductVersion.txt) into OUTPUT_DIR, and the time of the checkout's last commit
# (SourceDateEpoch.txt, seconds since 1970), which dates the man pages, the changelog and the
# package's files, so that a package built twice from one commit is the same. A file whose text is unchanged keeps its time, so
# nothing is rebuilt when the version stays the same.
#
# Inputs: PROJECT_VERSION, SOURCE_DIR, OUTPUT_DIR.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/VersionText.cmake)

set(describe "")
# Without a checkout, a fixed time (2026-01-01 00:00:00 UTC) keeps the build reproducible.
set(source_date_epoch 1767225600)
find_package(Git QUIET)
if(GIT_FOUND)
  # Only the project's own checkout counts: a source archive unpacked inside some other
  # repository must not take that repository's commit.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top_level OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE top_level_status ERROR_QUIET)
  if(top_level_status EQUAL 0)
    file(REAL_PATH "${top_level}" top_level)
    file(REAL_PATH "${SOURCE_DIR}" source_dir)
    if(top_level STREQUAL source_dir)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 --format=%ct
                      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE commit_time_status ERROR_QUIET)
      if(commit_time_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(source_date_epoch ${commit_time})
      endif()
      execute_process(
        COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --tags --match "v[0-9]*" --always
                --dirty --abbrev=7
        OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE describe_status ERROR_QUIET)
      if(NOT describe_status EQUAL 0)
        set(describe "")
      elseif(describe MATCHES "^[0-9a-f]+(-dirty)?$")
        # No release tag: the number of commits orders the builds, as it does after a tag.
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-list --count HEAD
                        OUTPUT_VARIABLE commit_count OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE count_status ERROR_QUIET)
        if(count_status EQUAL 0 AND commit_count MATCHES "^[0-9]+$")
          set(describe "${commit_count}-g${describe}")
        endif()
      endif()
    endif()
  endif()
endif()
larkspan_version_text(version "${PROJECT_VERSION}" "${describe}")

# file(CONFIGURE) leaves a file whose text would not change as it is.
file(CONFIGURE OUTPUT "${OUTPUT_DIR}/ProductVersion.cpp" @ONLY CONTENT [[
// Generated at build time by cmake/WriteProductVersion.cmake.
#include "core/run/ProductVersion.h"

namespace larkspan::core {

std::string_view ProductVersion() {
  return "@version@";
}

}  // namespace larkspan::core
]])
file(CONFIGURE OUTPUT "${OUTPUT_DIR}/ProductVersion.rc.h" @ONLY CONTENT [[
// Generated at build time by cmake/WriteProductVersion.cmake.
#define LARKSPAN_PRODUCT_VERSION "@version@"
]])
file(CONFIGURE OUTPUT "${OUTPUT_DIR}/ProductVersion.txt" @ONLY CONTENT [[
@version@
]])
file(CONFIGURE OUTPUT "${OUTPUT_DIR}/SourceDateEpoch.txt" @ONLY CONTENT [[
@source_date_epoch@
]])
