# larkspan-cli's completion scripts for bash, zsh and fish, written at build time by the
# program itself (`--completions SHELL`), and installed where each shell looks for a
# package's completions. Needs a program that runs on the build machine.
#
# Run as a script (cmake -P) it writes one of them: -DPROGRAM=... -DSHELL_NAME=... -DOUTPUT=...
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANG= LC_MESSAGES=
                          ${PROGRAM} --completions ${SHELL_NAME}
                  OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} --completions ${SHELL_NAME} failed: ${status}")
  endif()
  return()
endif()

if(CMAKE_CROSSCOMPILING OR WIN32 OR LARKSPAN_SANITIZE OR LARKSPAN_BUILD_FUZZERS)
  return()
endif()
set(completion_dir ${CMAKE_CURRENT_BINARY_DIR}/completions)
set(completion_files "")
foreach(entry "bash;larkspan-cli;bash-completion/completions"
              "zsh;_larkspan-cli;zsh/vendor-completions"
              "fish;larkspan-cli.fish;fish/vendor_completions.d")
  list(GET entry 0 shell)
  list(GET entry 1 name)
  list(GET entry 2 folder)
  set(output ${completion_dir}/${shell}/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${completion_dir}/${shell}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:larkspan-cli> -DSHELL_NAME=${shell}
            -DOUTPUT=${output} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS larkspan-cli ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "The ${shell} completion of larkspan-cli"
    VERBATIM)
  list(APPEND completion_files ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${folder})
endforeach()
add_custom_target(larkspan-cli-completions ALL DEPENDS ${completion_files})
