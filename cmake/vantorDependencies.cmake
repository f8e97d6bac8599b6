# How the facilities' outside libraries are found, shared by vantor's own
# build and by its installed package (vantorConfig.cmake), so both give them
# the same target names:
#
#   utf8proc   PkgConfig::UTF8PROC
#   cmark_gfm  vantor::cmark_gfm   (the GFM extensions, then the core library)
#   threads    Threads::Threads
#
# vantor_find_external(<name> <found-var> [GLOBAL]) looks one up, at most once
# per scope, and sets <found-var> to TRUE or FALSE; it never fails the
# configure itself, so the caller says what is missing and what for. GLOBAL
# makes the targets visible in every directory (the build finds a dependency
# in the first facility's folder that needs it).

function(vantor_find_external name found)
  cmake_parse_arguments(X "GLOBAL" "" "" ${ARGN})
  set(_global "")
  if(X_GLOBAL)
    set(_global GLOBAL)
    set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
  endif()
  set(_targets_threads Threads::Threads)
  set(_targets_utf8proc PkgConfig::UTF8PROC)
  set(_targets_cmark_gfm vantor::cmark_gfm)
  set(_target ${_targets_${name}})
  if(NOT _target)
    message(FATAL_ERROR "vantor_find_external: no such dependency: ${name}")
  endif()

  if(NOT TARGET ${_target})
    if(name STREQUAL "threads")
      find_package(Threads QUIET)
    else()
      find_package(PkgConfig QUIET)
    endif()
  endif()
  if(NOT TARGET ${_target} AND PKG_CONFIG_FOUND)
    if(name STREQUAL "utf8proc")
      pkg_check_modules(UTF8PROC QUIET ${_global} IMPORTED_TARGET libutf8proc)
    elseif(name STREQUAL "cmark_gfm")
      # CommonMark with the GFM extensions. Debian's .pc file names the
      # extensions library and Homebrew's may not, so it is looked for beside
      # the core library as well.
      pkg_check_modules(CMARK_GFM QUIET ${_global} IMPORTED_TARGET libcmark-gfm)
      if(TARGET PkgConfig::CMARK_GFM)
        find_library(VANTOR_CMARK_GFM_EXTENSIONS_LIBRARY cmark-gfm-extensions HINTS ${CMARK_GFM_LIBRARY_DIRS})
      endif()
      if(TARGET PkgConfig::CMARK_GFM AND VANTOR_CMARK_GFM_EXTENSIONS_LIBRARY)
        add_library(vantor::cmark_gfm INTERFACE IMPORTED ${_global})
        target_link_libraries(vantor::cmark_gfm INTERFACE ${VANTOR_CMARK_GFM_EXTENSIONS_LIBRARY} PkgConfig::CMARK_GFM)
      endif()
    endif()
  endif()
  if(TARGET ${_target})
    set(${found} TRUE PARENT_SCOPE)
  else()
    set(${found} FALSE PARENT_SCOPE)
  endif()
endfunction()
