# The facilities as a kit: each lib/<name> becomes target vantor_<name>,
# alias vantor::<name>, public headers under include/vantor/<name>; each is
# installed (component vantor_libraries) with its headers, an exported CMake
# target of its own and a pkg-config file, and vantor_install_package() at the
# end writes the CMake package that finds them by component.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VANTOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vantor)
set(VANTOR_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# What a dependency named in a facility's lists stands for outside the build:
# another facility, or an outside library with its pkg-config module (or
# linker flags) for the .pc file. Anything else is rejected, so a new
# dependency gets a line here and so reaches the package.
function(_vantor_dependency dep kind_var name_var pc_requires_var pc_libs_var)
  set(_kind "")
  set(_name "")
  set(_requires "")
  set(_libs "")
  if(dep STREQUAL "vantor::cmark_gfm")
    set(_kind external)
    set(_name cmark_gfm)
    set(_requires libcmark-gfm)
    set(_libs -lcmark-gfm-extensions)
  elseif(dep MATCHES "^vantor::(.+)$")
    set(_kind facility)
    set(_name ${CMAKE_MATCH_1})
    set(_requires vantor-${CMAKE_MATCH_1})
  elseif(dep STREQUAL "PkgConfig::UTF8PROC")
    set(_kind external)
    set(_name utf8proc)
    set(_requires libutf8proc)
  elseif(dep STREQUAL "Threads::Threads")
    set(_kind external)
    set(_name threads)
    set(_libs -pthread)
  elseif(CMAKE_DL_LIBS AND dep STREQUAL CMAKE_DL_LIBS)
    set(_kind system)
    set(_libs -l${CMAKE_DL_LIBS})
  else()
    message(FATAL_ERROR "vantor_facility: ${dep} is not a known dependency (add it in cmake/Facility.cmake)")
  endif()
  set(${kind_var} ${_kind} PARENT_SCOPE)
  set(${name_var} ${_name} PARENT_SCOPE)
  set(${pc_requires_var} ${_requires} PARENT_SCOPE)
  set(${pc_libs_var} ${_libs} PARENT_SCOPE)
endfunction()

# The path from the pkg-config folder back to the prefix, so the .pc files
# hold no absolute path and the installed tree can move.
if(IS_ABSOLUTE "${VANTOR_INSTALL_PKGCONFIGDIR}")
  set(_vantor_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  string(REGEX REPLACE "[^/]+" ".." _vantor_pc_up "${VANTOR_INSTALL_PKGCONFIGDIR}")
  set(_vantor_pc_prefix "\${pcfiledir}/${_vantor_pc_up}")
endif()

function(vantor_facility name)
  cmake_parse_arguments(F "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set(_facilities "")
  set(_externals "")
  set(_pc_public "")
  set(_pc_private "")
  set(_pc_libs "")
  set(_link_PUBLIC "")
  set(_link_PRIVATE "")
  foreach(scope PUBLIC PRIVATE)
    foreach(dep IN LISTS F_${scope}_DEPS)
      _vantor_dependency(${dep} _kind _dep_name _requires _libs)
      if(_kind STREQUAL "facility")
        list(APPEND _facilities ${_dep_name})
      elseif(_kind STREQUAL "external")
        vantor_require_external(${_dep_name} "vantor::${name}")
        list(APPEND _externals ${_dep_name})
      endif()
      if(scope STREQUAL "PUBLIC")
        list(APPEND _pc_public ${_requires})
      else()
        list(APPEND _pc_private ${_requires})
      endif()
      list(APPEND _pc_libs ${_libs})
      list(APPEND _link_${scope} ${dep})
    endforeach()
  endforeach()

  add_library(vantor_${name} ${F_SOURCES})
  add_library(vantor::${name} ALIAS vantor_${name})
  set_target_properties(vantor_${name} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(vantor_${name}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_features(vantor_${name} PUBLIC cxx_std_20)
  # The warnings are the project's own: never part of what the package exports.
  target_link_libraries(vantor_${name} PUBLIC ${_link_PUBLIC}
    PRIVATE ${_link_PRIVATE} $<BUILD_INTERFACE:vantor::warnings>)

  if(VANTOR_INSTALL)
    install(TARGETS vantor_${name} EXPORT vantor_${name}_targets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT vantor_libraries
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT vantor_libraries
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT vantor_libraries)
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
      COMPONENT vantor_libraries)
    install(EXPORT vantor_${name}_targets NAMESPACE vantor:: FILE vantor-${name}-targets.cmake
      DESTINATION ${VANTOR_INSTALL_CMAKEDIR} COMPONENT vantor_libraries)

    # A static archive needs everything it calls on the link line, so its
    # private dependencies are plain requirements; a shared library keeps
    # them private.
    get_target_property(_type vantor_${name} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      list(APPEND _pc_public ${_pc_private})
      set(_pc_private "")
      set(_pc_libs_line "${_pc_libs}")
      set(_pc_libs_private "")
    else()
      set(_pc_libs_line "")
      set(_pc_libs_private "${_pc_libs}")
    endif()
    list(REMOVE_DUPLICATES _pc_public)
    list(REMOVE_DUPLICATES _pc_private)
    list(JOIN _pc_public ", " VANTOR_PC_REQUIRES)
    list(JOIN _pc_private ", " VANTOR_PC_REQUIRES_PRIVATE)
    list(JOIN _pc_libs_line " " VANTOR_PC_LIBS)
    list(JOIN _pc_libs_private " " VANTOR_PC_LIBS_PRIVATE)
    set(VANTOR_PC_NAME ${name})
    set(VANTOR_PC_PREFIX "${_vantor_pc_prefix}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/vantor-facility.pc.in
      ${PROJECT_BINARY_DIR}/pkgconfig/vantor-${name}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/vantor-${name}.pc DESTINATION ${VANTOR_INSTALL_PKGCONFIGDIR}
      COMPONENT vantor_libraries)
  endif()

  list(REMOVE_DUPLICATES _facilities)
  list(REMOVE_DUPLICATES _externals)
  set_property(GLOBAL APPEND PROPERTY VANTOR_COMPONENTS ${name})
  set_property(GLOBAL PROPERTY VANTOR_COMPONENT_${name}_FACILITIES ${_facilities})
  set_property(GLOBAL PROPERTY VANTOR_COMPONENT_${name}_EXTERNALS ${_externals})
endfunction()

# An extra component of a facility's folder that is no facility of its own
# (installed and found as component <name>): the first of TARGETS is exported
# as vantor::<name>, the others as vantor::<their name less "vantor_">, and
# NEEDS names the components they need.
function(vantor_export_component name)
  cmake_parse_arguments(C "" "" "TARGETS;NEEDS" ${ARGN})
  list(POP_FRONT C_TARGETS _main)
  set_target_properties(${_main} PROPERTIES EXPORT_NAME ${name})
  foreach(target IN LISTS C_TARGETS)
    string(REGEX REPLACE "^vantor_" "" _export ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${_export})
  endforeach()
  if(VANTOR_INSTALL)
    install(TARGETS ${_main} ${C_TARGETS} EXPORT vantor_${name}_targets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT vantor_libraries)
    install(EXPORT vantor_${name}_targets NAMESPACE vantor:: FILE vantor-${name}-targets.cmake
      DESTINATION ${VANTOR_INSTALL_CMAKEDIR} COMPONENT vantor_libraries)
  endif()
  set_property(GLOBAL APPEND PROPERTY VANTOR_COMPONENTS ${name})
  set_property(GLOBAL PROPERTY VANTOR_COMPONENT_${name}_FACILITIES ${C_NEEDS})
  set_property(GLOBAL PROPERTY VANTOR_COMPONENT_${name}_EXTERNALS "")
endfunction()

# The CMake package: vantorConfig.cmake, its version file, and the table of
# components (what each needs) that the config reads. Called once, after
# every facility.
function(vantor_install_package)
  if(NOT VANTOR_INSTALL)
    return()
  endif()
  get_property(_components GLOBAL PROPERTY VANTOR_COMPONENTS)
  set(_table "# Written by vantor's build: the components in dependency order, and what each needs.\n")
  string(APPEND _table "set(_vantor_components ${_components})\n")
  foreach(c IN LISTS _components)
    get_property(_f GLOBAL PROPERTY VANTOR_COMPONENT_${c}_FACILITIES)
    get_property(_e GLOBAL PROPERTY VANTOR_COMPONENT_${c}_EXTERNALS)
    string(APPEND _table "set(_vantor_${c}_facilities ${_f})\nset(_vantor_${c}_externals ${_e})\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/cmake/vantor-components.cmake "${_table}")
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vantorConfig.cmake.in
    ${PROJECT_BINARY_DIR}/cmake/vantorConfig.cmake
    INSTALL_DESTINATION ${VANTOR_INSTALL_CMAKEDIR}
    NO_SET_AND_CHECK_MACRO NO_CHECK_REQUIRED_COMPONENTS_MACRO)
  # 0.x: a minor version may break what the one before it offered.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/vantorConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES
    ${PROJECT_BINARY_DIR}/cmake/vantorConfig.cmake
    ${PROJECT_BINARY_DIR}/cmake/vantorConfigVersion.cmake
    ${PROJECT_BINARY_DIR}/cmake/vantor-components.cmake
    ${PROJECT_SOURCE_DIR}/cmake/vantorDependencies.cmake
    DESTINATION ${VANTOR_INSTALL_CMAKEDIR} COMPONENT vantor_libraries)
endfunction()
