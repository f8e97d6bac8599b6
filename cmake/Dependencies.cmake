# Every dependency comes from the system (Debian or Homebrew); nothing is
# downloaded at configure time. scripts/install-deps installs what is missing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
# CommonMark with the GFM extensions, for rendering markdown. Debian's .pc file
# names the extensions library and Homebrew's may not, so it is looked for
# beside the core library as well.
pkg_check_modules(CMARK_GFM REQUIRED IMPORTED_TARGET libcmark-gfm)
find_library(CMARK_GFM_EXTENSIONS_LIBRARY cmark-gfm-extensions HINTS ${CMARK_GFM_LIBRARY_DIRS} REQUIRED)

# Release builds link these C libraries from their archives when installed:
# a shared library costs its own mappings, symbol tables and relocations at
# every start (about 140 KiB of resident memory for the two here), while an
# archive brings in only the objects used. Other builds keep the shared ones.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT VANTOR_SANITIZE)
  set(_vantor_static_default ON)
else()
  set(_vantor_static_default OFF)
endif()
option(VANTOR_STATIC_C_LIBRARIES "Link utf8proc and cmark-gfm from their archives when installed"
  ${_vantor_static_default})
if(VANTOR_STATIC_C_LIBRARIES)
  find_library(VANTOR_UTF8PROC_ARCHIVE libutf8proc.a HINTS ${UTF8PROC_LIBRARY_DIRS})
  find_library(VANTOR_CMARK_GFM_ARCHIVE libcmark-gfm.a HINTS ${CMARK_GFM_LIBRARY_DIRS})
  find_library(VANTOR_CMARK_GFM_EXTENSIONS_ARCHIVE libcmark-gfm-extensions.a HINTS ${CMARK_GFM_LIBRARY_DIRS})
  if(VANTOR_UTF8PROC_ARCHIVE)
    set_property(TARGET PkgConfig::UTF8PROC PROPERTY INTERFACE_LINK_LIBRARIES ${VANTOR_UTF8PROC_ARCHIVE})
  endif()
  if(VANTOR_CMARK_GFM_ARCHIVE AND VANTOR_CMARK_GFM_EXTENSIONS_ARCHIVE)
    set_property(TARGET PkgConfig::CMARK_GFM PROPERTY INTERFACE_LINK_LIBRARIES ${VANTOR_CMARK_GFM_ARCHIVE})
    set(CMARK_GFM_EXTENSIONS_LIBRARY ${VANTOR_CMARK_GFM_EXTENSIONS_ARCHIVE})
  endif()
endif()

add_library(vantor_cmark_gfm INTERFACE)
add_library(vantor::cmark_gfm ALIAS vantor_cmark_gfm)
# The extensions first: they call into the core library.
target_link_libraries(vantor_cmark_gfm INTERFACE ${CMARK_GFM_EXTENSIONS_LIBRARY} PkgConfig::CMARK_GFM)
find_package(Threads REQUIRED)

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
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
endif()

# Helper for the facility folders: lib/<name> becomes target vantor_<name>,
# alias vantor::<name>, public headers under include/vantor/<name>.
function(vantor_facility name)
  cmake_parse_arguments(F "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(vantor_${name} ${F_SOURCES})
  add_library(vantor::${name} ALIAS vantor_${name})
  target_include_directories(vantor_${name}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(vantor_${name} PUBLIC ${F_PUBLIC_DEPS} PRIVATE ${F_PRIVATE_DEPS} vantor::warnings)
endfunction()

# Helper for tests: one executable per folder, registered with CTest.
function(vantor_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main vantor::warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
endfunction()
