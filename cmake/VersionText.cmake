# The product's version text: the project version, and where the build is not made from the
# commit tagged with it, what `git describe --tags --match "v[0-9]*" --always --dirty` says.
# The text is a valid Debian version (no "-", and it starts with a digit), so the package,
# the archive and the programs all carry the same one.
#
# A snapshot leads to the release of the project version, so it sorts below it: its build
# metadata follows a "~". Only commits after the tag of the project version itself, whose
# version was not raised after the release, follow it with a "+".
#
#   v0.1.0                -> 0.1.0
#   v0.1.0-dirty          -> 0.1.0+dirty
#   v0.1.0-12-g1a2b3c4    -> 0.1.0+12.g1a2b3c4         (project version not yet raised)
#   v0.1.0-3-gabcdef0     -> 0.2.0~3.gabcdef0          (project version 0.2.0)
#   57-g1a2b3c4-dirty     -> 0.1.0~57.g1a2b3c4.dirty   (no release tag: 57 commits in all)
#   1a2b3c4               -> 0.1.0~g1a2b3c4            (no tag, and no count of commits)
# The number of commits comes first, so that a later build's package is an upgrade of an
# earlier one's.
function(larkspan_version_text out_var project_version describe)
  string(REPLACE "." "\\." escaped_version "${project_version}")
  set(separator "~")
  if(describe STREQUAL "")
    set(metadata "")
  elseif(describe MATCHES "^v${escaped_version}(-dirty)?$")
    set(metadata "${CMAKE_MATCH_1}")
    set(separator "+")
  elseif(describe MATCHES "^v${escaped_version}-([0-9]+)-g([0-9a-f]+)(-dirty)?$")
    set(metadata "${CMAKE_MATCH_1}.g${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
    set(separator "+")
  elseif(describe MATCHES "^v.*-([0-9]+)-g([0-9a-f]+)(-dirty)?$")
    set(metadata "${CMAKE_MATCH_1}.g${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
  elseif(describe MATCHES "^([0-9]+)-g([0-9a-f]+)(-dirty)?$")
    set(metadata "${CMAKE_MATCH_1}.g${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
  elseif(describe MATCHES "^([0-9a-f]+)(-dirty)?$")
    set(metadata "g${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  else()
    set(metadata "${describe}")
  endif()
  string(REGEX REPLACE "^-" "" metadata "${metadata}")
  string(REGEX REPLACE "[^0-9A-Za-z.]" "." metadata "${metadata}")
  if(metadata STREQUAL "")
    set(${out_var} "${project_version}" PARENT_SCOPE)
  else()
    set(${out_var} "${project_version}${separator}${metadata}" PARENT_SCOPE)
  endif()
endfunction()
