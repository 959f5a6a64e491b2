# A manual page that man formats without a warning, with the sections a reader looks for
# (cmake -DMAN=/usr/bin/man -DPAGE=larkspan-cli.1 -P).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                        ${MAN} --warnings -E UTF-8 -l ${PAGE}
                OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man ${PAGE}: status ${status}\n${warnings}")
endif()
get_filename_component(name ${PAGE} NAME_WE)
set(sections NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT)
if(name STREQUAL "larkspan-cli")
  list(APPEND sections "EXIT STATUS" EXAMPLES)
endif()
foreach(section IN LISTS sections)
  if(NOT shown MATCHES "\n${section}\n")
    message(SEND_ERROR "${PAGE} has no section ${section}")
  endif()
endforeach()
if(shown MATCHES "@[A-Z_]+@")
  message(SEND_ERROR "${PAGE} keeps a placeholder: ${CMAKE_MATCH_0}")
endif()
