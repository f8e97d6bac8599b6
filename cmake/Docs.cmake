# The `docs` target: the API reference made by Doxygen from the facilities'
# public headers into <build>/docs/html, failing on any warning (an
# undocumented public declaration among them). Not built by default; without
# Doxygen the target says so and fails.
find_package(Doxygen QUIET)
# The public headers' folders are both what Doxygen reads and where it finds
# what they include.
set(_inputs "")
file(GLOB _facilities LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/lib/*)
foreach(facility IN LISTS _facilities)
  if(IS_DIRECTORY ${facility}/include)
    string(APPEND _inputs " \"${facility}/include\"")
  endif()
endforeach()
set(VANTOR_DOCS_INPUT "${_inputs}")
set(VANTOR_DOCS_INCLUDE_PATHS "${_inputs}")
set(VANTOR_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/docs/Doxyfile @ONLY)
if(DOXYGEN_FOUND)
  file(GLOB_RECURSE _headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lib/*/include/*.hpp)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/docs/html/index.html
    COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/docs/Doxyfile
    DEPENDS ${_headers} ${PROJECT_BINARY_DIR}/docs/Doxyfile ${PROJECT_SOURCE_DIR}/docs/reference.md
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/docs
    COMMENT "Making the API reference with Doxygen (build/.../docs/html)"
    VERBATIM)
  add_custom_target(docs DEPENDS ${PROJECT_BINARY_DIR}/docs/html/index.html)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: Doxygen was not found (scripts/install-deps installs it)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
