# The Debian package, made by `cmake --build build --target package` (or cpack in the build
# folder): larkspan_<version>_amd64.deb, with what `cmake --install` puts in place below /usr.
set(LARKSPAN_PACKAGE_CONTACT "Larkspan maintainers <larkspan@example.org>"
    CACHE STRING "The package's maintainer, as Debian writes it")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larkspan)
set(CPACK_PACKAGE_CONTACT "${LARKSPAN_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert a game server's Envir directory for the new engine")
# Debian wants the description's lines shorter than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Larkspan converts a game server's data set (its Envir directory) for the new\n"
    "server engine, in place, together with a light-pillar plug-in's effect\n"
    "configuration: drop effect lists, the effect image list, trigger labels and the\n"
    "item indexes of every script, with a conversion log and a list of the scripts\n"
    "that need a manual fix.\n"
    "\n"
    "The package holds the window (Larkspan, Qt 6) with its menu entry, and\n"
    "larkspan-cli for servers and automation.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Stripped as Debian strips its own programs (dh_strip): without the compilers' .comment too.
string(CONFIGURE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program larkspan-cli Larkspan)
      set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/${program}")
      if(EXISTS "${file}")
        execute_process(COMMAND "@CMAKE_OBJCOPY@" --remove-section=.comment "${file}"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()
]] strip_comments @ONLY)
install(CODE "${strip_comments}")
# The package's folders are 0755, as Debian wants them, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# What Debian asks of every package's documentation folder: the licence in its
# machine-readable form, and a changelog, made from the version at build time.
include(${PROJECT_SOURCE_DIR}/cmake/DatedFiles.cmake)
set(debian_changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
larkspan_add_dated_file(larkspan_debian_changelog ${debian_changelog}
  ${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in MAINTAINER "${LARKSPAN_PACKAGE_CONTACT}")
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${debian_changelog}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/larkspan)
# The libraries the programs link (Qt 6 with its X11 platform plug-in, the C++ runtime) come
# from dpkg-shlibdeps; the window's Chinese texts need a CJK font, and Qt's translations give
# its dialog buttons Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")

# The version is the one the build wrote, read when cpack runs, so that the package carries
# the same version as the programs in it.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProductVersion.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
set(version_file "@LARKSPAN_GENERATED_DIR@/ProductVersion.txt")
if(NOT EXISTS "${version_file}")
  message(FATAL_ERROR "${version_file} is missing: build the project before packaging it")
endif()
file(STRINGS "${version_file}" CPACK_PACKAGE_VERSION LIMIT_COUNT 1)
set(CPACK_DEBIAN_PACKAGE_VERSION "${CPACK_PACKAGE_VERSION}")
# The package's times are those of the last commit, unless the caller set one.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  file(STRINGS "@LARKSPAN_GENERATED_DIR@/SourceDateEpoch.txt" source_date_epoch LIMIT_COUNT 1)
  set(ENV{SOURCE_DATE_EPOCH} "${source_date_epoch}")
endif()
]])

include(CPack)
