# cpack (run in a build folder, e.g. `cpack --config build/release/CPackConfig.cmake`):
# a .deb and a .tar.gz of the whole install, the program and the kit. The
# .deb's dependencies come from dpkg-shlibdeps where it is installed; the
# C libraries of a release build are linked from their archives, so the
# program needs none of them, while a project building on the kit needs their
# development packages (suggested).
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VENDOR "the vantor authors")
set(CPACK_PACKAGE_CONTACT "the vantor authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A grocery list in the terminal, and the C++20 terminal kit it is built on")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libutf8proc-dev, libcmark-gfm-dev, libcmark-gfm-extensions-dev")
find_program(VANTOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VANTOR_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
