# `cmake --install BUILD --prefix P` gives, in two components:
#
#   programs  P/bin/zindo, zindo-watch and zindo-board, their manual pages,
#             the demo node in P/share/zindo/node/, the README
#   dev       the door library P/lib/libzindo-door.a, its headers in
#             P/include/door/<folder>/, the CMake package zindo (zindo::door)
#             in P/lib/cmake/zindo/, zindo-door.pc in P/lib/pkgconfig/, and
#             the library guide with its example door in
#             P/share/doc/zindo/card_door/
#
# Only the headers of the door operations are installed (each folder's
# HEADERS, and what they include): the library's internals (its INTERNAL
# headers), the test support and the board stay in the tree.
include(CMakePackageConfigHelpers)

set(ZINDO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zindo)
set(ZINDO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zindo)

install(TARGETS zindo_door EXPORT zindoTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
get_property(folders GLOBAL PROPERTY ZINDO_DOOR_FOLDERS)
set(installed "")
foreach(folder IN LISTS folders)
  get_property(headers GLOBAL PROPERTY ZINDO_DOOR_HEADERS_${folder})
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/door/${folder} COMPONENT dev)
  foreach(header IN LISTS headers)
    cmake_path(GET header FILENAME file)
    list(APPEND installed door/${folder}/${file})
  endforeach()
endforeach()
# An installed header that includes one left in the tree would not compile
# where it is installed: refused here, at configure time, by name.
foreach(folder IN LISTS folders)
  get_property(headers GLOBAL PROPERTY ZINDO_DOOR_HEADERS_${folder})
  foreach(header IN LISTS headers)
    file(STRINGS ${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"door/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
      if(NOT included IN_LIST installed)
        cmake_path(GET header FILENAME file)
        message(FATAL_ERROR "door/${folder}/${file} is installed but includes ${included}, "
                            "which is not: list it under HEADERS, or keep the include out")
      endif()
    endforeach()
  endforeach()
endforeach()

install(EXPORT zindoTargets NAMESPACE zindo:: DESTINATION ${ZINDO_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zindoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zindoConfig.cmake INSTALL_DESTINATION ${ZINDO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zindoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zindoConfig.cmake ${PROJECT_BINARY_DIR}/zindoConfigVersion.cmake
        DESTINATION ${ZINDO_CMAKE_DIR} COMPONENT dev)

# The .pc file finds the prefix from its own place, so the tree installed
# under any --prefix (or unpacked from the .deb) needs no editing.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZINDO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(ZINDO_PC_PREFIX "\${pcfiledir}/${up}")
endif()
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_INCLUDEDIR BASE_DIRECTORY "\${prefix}"
           OUTPUT_VARIABLE ZINDO_PC_INCLUDEDIR)
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_LIBDIR BASE_DIRECTORY "\${prefix}"
           OUTPUT_VARIABLE ZINDO_PC_LIBDIR)
# Empty where the C library holds the threads functions (glibc 2.34 on).
set(ZINDO_PC_THREADS "")
if(CMAKE_THREAD_LIBS_INIT)
  set(ZINDO_PC_THREADS " ${CMAKE_THREAD_LIBS_INIT}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zindo-door.pc.in ${PROJECT_BINARY_DIR}/zindo-door.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zindo-door.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

install(FILES ${PROJECT_SOURCE_DIR}/examples/card_door/README.md
              ${PROJECT_SOURCE_DIR}/examples/card_door/main.cpp
              ${PROJECT_SOURCE_DIR}/examples/card_door/CMakeLists.txt
        DESTINATION ${ZINDO_DOC_DIR}/card_door COMPONENT dev)

if(ZINDO_BUILD_PROGRAMS)
  install(TARGETS zindo zindo-watch zindo-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/man/zindo.1 ${PROJECT_SOURCE_DIR}/man/zindo-watch.1
                ${PROJECT_SOURCE_DIR}/man/zindo-board.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/node/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zindo/node
          COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ZINDO_DOC_DIR} COMPONENT programs)
endif()
