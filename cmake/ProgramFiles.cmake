# Where the programs' and the kit's own files go, shared by main/ and the
# picker's folder, so either can move without its install rules changing.
#
# The programs' files (binaries, manual pages, completions) are the install
# component vantor_program, the kit's vantor_libraries. In a project that
# takes vantor as a subdirectory the programs' are left out of a plain
# install, and only `--component vantor_program` installs them.
include(GNUInstallDirs)

set(VANTOR_PROGRAM_INSTALL COMPONENT vantor_program)
if(NOT VANTOR_TOP_LEVEL)
  list(APPEND VANTOR_PROGRAM_INSTALL EXCLUDE_FROM_ALL)
endif()

# One doc folder for both components in a plain install; in Debian's layout
# each package has its own (a file in two packages would make them conflict).
set(_vantor_doc_vantor_program ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantor)
if(VANTOR_DEBIAN_PACKAGES)
  set(_vantor_doc_vantor_libraries ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvantor-dev)
  include(${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)
else()
  set(_vantor_doc_vantor_libraries ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantor)
endif()

# vantor_install_notices(<component>): the licence into the component's doc
# folder; in Debian's layout the machine-readable copyright file (which holds
# the licence) and changelog.Debian.gz instead.
function(vantor_install_notices component)
  if(component STREQUAL "vantor_program")
    set(_how ${VANTOR_PROGRAM_INSTALL})
  else()
    set(_how COMPONENT ${component})
  endif()
  if(VANTOR_DEBIAN_PACKAGES)
    install(FILES ${VANTOR_DEBIAN_COPYRIGHT} ${VANTOR_DEBIAN_CHANGELOG} DESTINATION ${_vantor_doc_${component}}
      ${_how})
    get_filename_component(_package ${_vantor_doc_${component}} NAME)
    vantor_install_lintian_overrides(${_package} ${_how})
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${_vantor_doc_${component}} ${_how})
  endif()
endfunction()

# vantor_install_manual_page(<target> <page> COMMAND <command...> DEPENDS
# <targets...>): the build makes the section 1 page <page> (an absolute path
# in the build tree) with <command> under the target <target> (built by
# default), and it is installed with the programs, gzipped as Debian wants
# it in Debian's layout.
function(vantor_install_manual_page target page)
  cmake_parse_arguments(M "" "" "COMMAND;DEPENDS" ${ARGN})
  get_filename_component(_name ${page} NAME)
  add_custom_command(OUTPUT ${page}
    COMMAND ${M_COMMAND}
    DEPENDS ${M_DEPENDS}
    COMMENT "Writing the manual page ${_name}"
    VERBATIM)
  set(_installed ${page})
  if(VANTOR_DEBIAN_PACKAGES)
    # A copy compressed in place (not every gzip can keep its input); -n: no
    # name or time stamp in the header, so the file repeats.
    get_filename_component(_dir ${page} DIRECTORY)
    set(_installed ${_dir}/compressed/${_name}.gz)
    add_custom_command(OUTPUT ${_installed}
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${_dir}/compressed/${_name}
      COMMAND ${VANTOR_GZIP} -9 -n -f ${_dir}/compressed/${_name}
      DEPENDS ${page}
      COMMENT "Compressing the manual page ${_name}"
      VERBATIM)
  endif()
  add_custom_target(${target} ALL DEPENDS ${_installed})
  install(FILES ${_installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 ${VANTOR_PROGRAM_INSTALL})
endfunction()

# vantor_install_completions(<program> BASH <file> FISH <file> [ZSH <file>]):
# completion scripts where bash-completion and fish look for the program's
# (a file named after it, loaded on its first completion) and where zsh's
# compinit reads them (the #compdef line of a file names its programs).
function(vantor_install_completions program)
  cmake_parse_arguments(C "" "BASH;ZSH;FISH" "" ${ARGN})
  install(FILES ${C_BASH} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program}
    ${VANTOR_PROGRAM_INSTALL})
  install(FILES ${C_FISH} DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d RENAME ${program}.fish
    ${VANTOR_PROGRAM_INSTALL})
  if(C_ZSH)
    install(FILES ${C_ZSH} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions ${VANTOR_PROGRAM_INSTALL})
  endif()
endfunction()
