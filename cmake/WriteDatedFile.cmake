# Run at build time (cmake -P): fills a template's @VERSION@, @DATE@ (yyyy-mm-dd) and
# @CHANGELOG_DATE@ (as Debian's changelog writes a date), and any @MAINTAINER@, with the
# version and the last commit's time that the build wrote into GENERATED_DIR, and writes it
# compressed as Debian installs documentation: gzip -9, without a name or a time.
#
# Inputs: INPUT, OUTPUT (the .gz file), GENERATED_DIR, GZIP; MAINTAINER where the template
# names one.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${GENERATED_DIR}/ProductVersion.txt" VERSION LIMIT_COUNT 1)
# string(TIMESTAMP) tells the time of SOURCE_DATE_EPOCH where it is set: the caller's, or
# else the last commit's.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  file(STRINGS "${GENERATED_DIR}/SourceDateEpoch.txt" epoch LIMIT_COUNT 1)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
string(TIMESTAMP DATE "%Y-%m-%d" UTC)
string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
configure_file("${INPUT}" "${plain}" @ONLY)
execute_process(COMMAND "${GZIP}" -9 -n -c "${plain}" OUTPUT_FILE "${OUTPUT}"
                COMMAND_ERROR_IS_FATAL ANY)
