# `cpack -G DEB` in a build directory makes two Debian packages of what
# `cmake --install` installs, under /usr:
#
#   zindo      the programs, their manual pages, the demo node, the README
#   zindo-dev  the library, its headers, the CMake package, the pkg-config
#              file, the library guide
#
# dpkg-shlibdeps (dpkg-dev) works out the programs' Depends from what they
# link; the static library depends on nothing at run time, and a door
# program linking it needs the C++ library it was built against.
set(ZINDO_PACKAGE_MAINTAINER "Zindo maintainers <zindo@example.org>" CACHE STRING
    "The Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME zindo)
set(CPACK_PACKAGE_VENDOR Zindo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZINDO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian's manual pages are compressed; `cmake --install` leaves them plain.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ZindoCompressManPages.cmake)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME zindo)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
"one-liner board door for bulletin-board systems
Zindo is a door that a BBS starts for one caller: it shows ten short lines
left by earlier callers between two pieces of screen art and lets the caller
add one, on a serial line, a pseudo-terminal, standard input and output or a
telnet socket, mirrored on the sysop's screen. zindo-watch shows a running
door's screen on any terminal; zindo-board looks after a live board.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME zindo-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The C++ library a door program links with the archive is the one the
# compiler that built it uses: named by the package that holds it (GCC's
# libstdc++-N-dev, for clang too), else by the name they all provide.
set(ZINDO_LIBSTDCXX_DEV libstdc++-dev)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
cmake_path(NORMAL_PATH libstdcxx)
if(IS_ABSOLUTE "${libstdcxx}")
  execute_process(COMMAND dpkg-query -S ${libstdcxx} OUTPUT_VARIABLE owner ERROR_QUIET)
  if(owner MATCHES "^(libstdc\\+\\+-[0-9]+-dev)[:,]")
    set(ZINDO_LIBSTDCXX_DEV "${CMAKE_MATCH_1} | libstdc++-dev")
  endif()
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libc6-dev, ${ZINDO_LIBSTDCXX_DEV}")
set(CPACK_COMPONENT_DEV_DESCRIPTION
"door library of Zindo, for door programs of bulletin-board systems
A C++20 library for BBS door programs: drop-file readers (DOOR.SYS,
DOOR32.SYS, CHAIN.TXT, DORINFOn.DEF, TRIBBS.SYS), the caller's line (serial
port, pseudo-terminal, standard input and output, socket, telnet), colour
text, ANSI art, prompts, time and idle limits and the sysop's status line.
This package holds the static library, its headers, a CMake package
(find_package(zindo) gives zindo::door) and a pkg-config file (zindo-door).")

include(CPack)
