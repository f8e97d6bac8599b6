# cpack (`cpack --preset package` after the `package` preset's build, or
# `cpack --config <build>/CPackConfig.cmake`): a .tar.gz of the whole install,
# and in Debian's layout (VANTOR_DEBIAN_PACKAGES, which the `package` preset
# turns on) on Linux the two Debian packages, one per install component:
#
#   vantor         vantor_program    the programs, their manual pages and
#                                    completions
#   libvantor-dev  vantor_libraries  the kit: headers, static libraries, the
#                                    CMake package and the pkg-config files
#
# The .tar.gz holds both components' files, the tree the two packages make
# together. Under SOURCE_DATE_EPOCH the archives' times are that time, so a
# build repeats byte for byte.
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VENDOR "the vantor authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# Folders made for the packages are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL vantor_program vantor_libraries)
set(CPACK_GENERATOR TGZ)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

# Debian's packages are for Linux; elsewhere (macOS) the layout gives the
# .tar.gz alone.
if(VANTOR_DEBIAN_PACKAGES AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(APPEND CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_CONTACT "${VANTOR_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTOR_PACKAGE_MAINTAINER}")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${VANTOR_DEBIAN_REVISION})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Both come from one source, whose name the changelog carries.
  set(CPACK_DEBIAN_PACKAGE_SOURCE vantor)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Each package's own summary: the shared CPACK_PACKAGE_DESCRIPTION_SUMMARY
  # would be put before both descriptions, so it is left at its default.
  set(CPACK_DEBIAN_VANTOR_PROGRAM_PACKAGE_NAME vantor)
  set(CPACK_DEBIAN_VANTOR_PROGRAM_PACKAGE_SECTION utils)
  # Depends from the libraries the programs link, where dpkg-shlibdeps can
  # tell (it is part of dpkg-dev).
  find_program(VANTOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(VANTOR_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_VANTOR_PROGRAM_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_DEBIAN_VANTOR_PROGRAM_DESCRIPTION [=[grocery list and line picker for the terminal
vantor takes over the terminal's alternate screen and shows a paginated,
filterable list of grocery items, with a spinner, timed status messages,
toggles for each section of the screen and a help line.

vantor-pick lists the lines of its standard input while they are still
coming, filters them as you type and writes the chosen line to standard
output, exactly as it was read.

Both come with manual pages and bash, zsh and fish completions. They are
built on the C++20 terminal kit of the libvantor-dev package.]=])
  set(CPACK_DEBIAN_VANTOR_LIBRARIES_PACKAGE_NAME libvantor-dev)
  set(CPACK_DEBIAN_VANTOR_LIBRARIES_PACKAGE_SECTION libdevel)
  # What a program built on the kit needs to build and link: the C libraries
  # the facilities call (their .pc files and archives) and pkg-config, through
  # which both the CMake package and the .pc files find them.
  set(CPACK_DEBIAN_VANTOR_LIBRARIES_PACKAGE_DEPENDS
    "libutf8proc-dev, libcmark-gfm-dev, libcmark-gfm-extensions-dev, pkgconf | pkg-config")
  set(CPACK_DEBIAN_VANTOR_LIBRARIES_DESCRIPTION [=[C++20 terminal kit (development files)
vantor's kit is a set of small C++20 libraries for programs that run in a
terminal: text measuring by cells, a background work queue, fuzzy matching,
colours and terminal colour profiles, styled text blocks with borders, raw
terminal control, an event loop with keys, timers and tasks, the clipboard,
a list component with filtering, pagination, a spinner and help, a
command-line parser with completion, and a markdown renderer.

This package holds the headers, the static libraries, a CMake package
(find_package(vantor COMPONENTS ...)) and a pkg-config file per library.]=])
endif()
include(CPack)
