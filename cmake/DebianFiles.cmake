# Debian's layout. The files Debian wants in each package's doc folder, made
# at configure time from the tree's own: copyright (machine-readable, from
# LICENSE) and changelog.Debian.gz (the entry of this version in
# CHANGELOG.md, dated as that entry is, so the file repeats whenever it is
# made); each package's lintian overrides; and the hardening flags Debian
# builds its packages with. Sets VANTOR_DEBIAN_COPYRIGHT,
# VANTOR_DEBIAN_CHANGELOG, VANTOR_GZIP and the maintainer both the changelog
# and the packages name; vantor_install_lintian_overrides(<package> <install
# options>) installs a package's overrides.

# Debian's tools take the packager from DEBFULLNAME and DEBEMAIL.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(_vantor_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(_vantor_maintainer "vantor maintainers <maintainers@vantor.invalid>")
endif()
set(VANTOR_PACKAGE_MAINTAINER "${_vantor_maintainer}" CACHE STRING
  "The packages' maintainer, \"Name <address>\" (default: DEBFULLNAME <DEBEMAIL>, else the project's)")
if(NOT VANTOR_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "VANTOR_PACKAGE_MAINTAINER must read \"Name <address>\", not \"${VANTOR_PACKAGE_MAINTAINER}\"")
endif()
# The Debian revision of this packaging of the upstream version.
set(VANTOR_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the packages (version <upstream>-<revision>)")

find_program(VANTOR_GZIP gzip REQUIRED)
set(_vantor_debian ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${_vantor_debian})
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

# ---- copyright ---------------------------------------------------------------
# LICENSE is the MIT licence, which Debian names Expat: its "Copyright" line
# gives the holders, the rest is the licence text.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _vantor_licence_lines)
set(_vantor_holders "")
set(_vantor_licence "")
set(_vantor_in_text FALSE)
foreach(line IN LISTS _vantor_licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(_vantor_holders "${CMAKE_MATCH_1}")
    set(_vantor_in_text TRUE)
  elseif(_vantor_in_text)
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      string(APPEND _vantor_licence "\n .")
    else()
      string(APPEND _vantor_licence "\n ${line}")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^\n \\.\n" "\n" _vantor_licence "${_vantor_licence}")
if(NOT _vantor_holders OR NOT _vantor_licence MATCHES "Permission is hereby granted")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the MIT licence text")
endif()
set(VANTOR_DEBIAN_COPYRIGHT ${_vantor_debian}/copyright)
file(WRITE ${VANTOR_DEBIAN_COPYRIGHT}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: vantor\n"
  "\n"
  "Files: *\n"
  "Copyright: ${_vantor_holders}\n"
  "License: Expat\n"
  "\n"
  "License: Expat${_vantor_licence}\n")

# ---- changelog.Debian.gz -----------------------------------------------------
# Days from 1970-01-01 to a civil date (the proleptic Gregorian calendar).
function(_vantor_days_from_civil year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR mp "${month} - 3")
  else()
    math(EXPR mp "${month} + 9")
  endif()
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# CHANGELOG.md's entry for this version: "## <version> - YYYY-MM-DD", then
# its items ("- " and their indented continuation lines) up to the next
# "## " heading.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md _vantor_changes)
set(_vantor_entry_date "")
set(_vantor_items "")
set(_vantor_in_entry FALSE)
foreach(line IN LISTS _vantor_changes)
  if(line MATCHES "^## ")
    if(_vantor_in_entry)
      break()
    endif()
    string(REPLACE "." "\\." _vantor_version_re "${PROJECT_VERSION}")
    if(line MATCHES "^## ${_vantor_version_re} - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
      set(_vantor_entry_date ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
      set(_vantor_in_entry TRUE)
    endif()
  elseif(_vantor_in_entry AND line MATCHES "^- (.+)$")
    string(APPEND _vantor_items "  * ${CMAKE_MATCH_1}\n")
  elseif(_vantor_in_entry AND _vantor_items AND line MATCHES "^  +([^ ].*)$")
    string(APPEND _vantor_items "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT _vantor_entry_date OR NOT _vantor_items)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${PROJECT_VERSION} - YYYY-MM-DD\" with items for this version")
endif()
list(GET _vantor_entry_date 0 _vantor_y)
list(GET _vantor_entry_date 1 _vantor_m)
list(GET _vantor_entry_date 2 _vantor_d)
# As numbers, without their leading zeros.
math(EXPR _vantor_month "1${_vantor_m} - 100")
math(EXPR _vantor_day "1${_vantor_d} - 100")
math(EXPR _vantor_month_index "${_vantor_month} - 1")
_vantor_days_from_civil(${_vantor_y} ${_vantor_month} ${_vantor_day} _vantor_days)
# 1970-01-01 was a Thursday.
math(EXPR _vantor_weekday "(${_vantor_days} + 4) % 7")
set(_vantor_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_vantor_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _vantor_weekdays ${_vantor_weekday} _vantor_wd)
list(GET _vantor_months ${_vantor_month_index} _vantor_mon)

set(_vantor_changelog ${_vantor_debian}/changelog.Debian)
file(WRITE ${_vantor_changelog}
  "vantor (${PROJECT_VERSION}-${VANTOR_DEBIAN_REVISION}) unstable; urgency=medium\n"
  "\n"
  "${_vantor_items}"
  "\n"
  " -- ${VANTOR_PACKAGE_MAINTAINER}  ${_vantor_wd}, ${_vantor_d} ${_vantor_mon} ${_vantor_y} 00:00:00 +0000\n")
execute_process(COMMAND ${VANTOR_GZIP} -9 -n -f ${_vantor_changelog} RESULT_VARIABLE _vantor_gzipped)
if(NOT _vantor_gzipped EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${_vantor_changelog}")
endif()
set(VANTOR_DEBIAN_CHANGELOG ${_vantor_changelog}.gz)

# ---- lintian overrides ---------------------------------------------------------
# Debian's archive wants a first upload to close the bug that announced it;
# these packages are built outside it, and no such bug exists.
function(vantor_install_lintian_overrides package)
  set(_file ${PROJECT_BINARY_DIR}/debian/lintian-overrides-${package})
  file(WRITE ${_file}
    "# Built outside Debian's archive: there is no bug announcing the package for\n"
    "# its first changelog entry to close.\n"
    "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${_file} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${package} ${ARGN})
endfunction()

# ---- hardening -------------------------------------------------------------------
# What dpkg-buildflags gives Debian's packages (with bindnow): fortified
# libc calls, stack protection, read-only relocations resolved at start (ELF
# linkers only); and no compiler's name in each object's .comment section,
# which Debian's own strip would remove.
add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fno-ident)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
