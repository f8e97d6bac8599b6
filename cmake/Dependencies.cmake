# Every dependency comes from the system (Debian or Homebrew); nothing is
# downloaded at configure time. scripts/install-deps installs what is missing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
# CommonMark with the GFM extensions, for rendering markdown. Debian's .pc file
# names the extensions library and Homebrew's may not, so it is looked for
# beside the core library as well.
pkg_check_modules(CMARK_GFM REQUIRED IMPORTED_TARGET libcmark-gfm)
find_library(CMARK_GFM_EXTENSIONS_LIBRARY cmark-gfm-extensions HINTS ${CMARK_GFM_LIBRARY_DIRS} REQUIRED)
add_library(vantor_cmark_gfm INTERFACE)
add_library(vantor::cmark_gfm ALIAS vantor_cmark_gfm)
target_link_libraries(vantor_cmark_gfm INTERFACE PkgConfig::CMARK_GFM ${CMARK_GFM_EXTENSIONS_LIBRARY})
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
