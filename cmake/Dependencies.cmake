# Every dependency comes from the system (Debian or Homebrew); nothing is
# downloaded at configure time. scripts/install-deps installs what is missing.
# Each is looked for only where it is needed: a facility's outside libraries
# when vantor_facility (cmake/Facility.cmake) makes a facility that links
# them, the test and benchmark packages only when those are built.
include(${CMAKE_CURRENT_LIST_DIR}/vantorDependencies.cmake)

# Release builds link these C libraries from their archives when installed:
# a shared library costs its own mappings, symbol tables and relocations at
# every start (about 140 KiB of resident memory for the two here), while an
# archive brings in only the objects used. Other builds keep the shared ones,
# and so do Debian's packages, which take the distribution's libraries (and
# with them its fixes) as Debian's policy asks.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT VANTOR_SANITIZE AND NOT VANTOR_DEBIAN_PACKAGES)
  set(_vantor_static_default ON)
else()
  set(_vantor_static_default OFF)
endif()
option(VANTOR_STATIC_C_LIBRARIES "Link utf8proc and cmark-gfm from their archives when installed"
  ${_vantor_static_default})

# Finds an outside library of the facilities once for the whole build (see
# cmake/vantorDependencies.cmake for the names), and fails the configure
# with what is missing and who needs it.
function(vantor_require_external name needed_by)
  get_property(_done GLOBAL PROPERTY VANTOR_EXTERNAL_${name}_FOUND)
  if(_done)
    return()
  endif()
  vantor_find_external(${name} _found GLOBAL)
  if(NOT _found)
    set(_what_utf8proc "utf8proc (pkg-config module libutf8proc)")
    set(_what_cmark_gfm "cmark-gfm and its GFM extensions (pkg-config module libcmark-gfm)")
    set(_what_threads "the system's threads library")
    set(_hint "")
    if(name STREQUAL "cmark_gfm")
      set(_hint "; or configure with -DVANTOR_MARKDOWN=OFF (and -DVANTOR_BUILD_PROGRAM=OFF) to build the other facilities without it")
    endif()
    message(FATAL_ERROR "vantor: ${_what_${name}} not found, needed by ${needed_by} "
      "(scripts/install-deps installs it${_hint})")
  endif()
  if(VANTOR_STATIC_C_LIBRARIES AND name STREQUAL "utf8proc")
    find_library(VANTOR_UTF8PROC_ARCHIVE libutf8proc.a HINTS ${UTF8PROC_LIBRARY_DIRS})
    if(VANTOR_UTF8PROC_ARCHIVE)
      set_property(TARGET PkgConfig::UTF8PROC PROPERTY INTERFACE_LINK_LIBRARIES ${VANTOR_UTF8PROC_ARCHIVE})
    endif()
  elseif(VANTOR_STATIC_C_LIBRARIES AND name STREQUAL "cmark_gfm")
    find_library(VANTOR_CMARK_GFM_ARCHIVE libcmark-gfm.a HINTS ${CMARK_GFM_LIBRARY_DIRS})
    find_library(VANTOR_CMARK_GFM_EXTENSIONS_ARCHIVE libcmark-gfm-extensions.a HINTS ${CMARK_GFM_LIBRARY_DIRS})
    if(VANTOR_CMARK_GFM_ARCHIVE AND VANTOR_CMARK_GFM_EXTENSIONS_ARCHIVE)
      set_property(TARGET PkgConfig::CMARK_GFM PROPERTY INTERFACE_LINK_LIBRARIES ${VANTOR_CMARK_GFM_ARCHIVE})
      # The extensions first: they call into the core library.
      set_property(TARGET vantor::cmark_gfm PROPERTY INTERFACE_LINK_LIBRARIES
        ${VANTOR_CMARK_GFM_EXTENSIONS_ARCHIVE} PkgConfig::CMARK_GFM)
    endif()
  endif()
  set_property(GLOBAL PROPERTY VANTOR_EXTERNAL_${name}_FOUND TRUE)
endfunction()

if(VANTOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VANTOR_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
# The terminal emulator behind the screen tests and the pseudo-terminal probe
# of the benchmarks.
if(VANTOR_BUILD_TESTS OR VANTOR_BUILD_BENCHMARKS)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
endif()
# The tests and benchmarks link the threads library themselves.
if(VANTOR_BUILD_TESTS OR VANTOR_BUILD_BENCHMARKS OR VANTOR_BUILD_FUZZERS)
  vantor_require_external(threads "the tests and benchmarks")
endif()

# Helper for tests: one executable per folder, registered with CTest.
function(vantor_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main vantor::warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
endfunction()
