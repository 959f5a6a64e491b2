# larkspan_add_dated_file(TARGET OUTPUT.gz TEMPLATE [MAINTAINER text]): makes OUTPUT.gz at
# build time from TEMPLATE with the build's version and the last commit's date
# (cmake/WriteDatedFile.cmake), as target TARGET of the default build.
find_program(GZIP_EXECUTABLE gzip REQUIRED)

function(larkspan_add_dated_file target output template)
  cmake_parse_arguments(PARSE_ARGV 3 dated "" "MAINTAINER" "")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${template} -DOUTPUT=${output}
            -DGENERATED_DIR=${LARKSPAN_GENERATED_DIR} -DGZIP=${GZIP_EXECUTABLE}
            "-DMAINTAINER=${dated_MAINTAINER}" -P ${PROJECT_SOURCE_DIR}/cmake/WriteDatedFile.cmake
    DEPENDS ${template} ${PROJECT_SOURCE_DIR}/cmake/WriteDatedFile.cmake
            ${LARKSPAN_GENERATED_DIR}/ProductVersion.txt ${LARKSPAN_GENERATED_DIR}/SourceDateEpoch.txt
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  add_dependencies(${target} larkspan_version)
endfunction()
