# The door library is built folder by folder, in its layer order:
#
#   codec < platform < session < link < output < input < cards < board
#
# Each folder is an object library with an explicit list of its files (no
# globs: a stray .cpp never becomes library code). The order is enforced
# twice: before a folder compiles, check_includes.cmake refuses any include
# of a folder it may not use, and any system header outside platform; and
# each folder's unit tests link that folder's objects, the objects of the
# folders below it and the test support alone, so a call upward that slipped
# past the includes is an undefined symbol there. The programs beside the
# library (board's main, tools/, examples/, fuzz/) are checked the same way
# against the folders each may use (zindo_check_program).
# The library that door programs link, `zindo::door`, is one archive of every
# folder's objects. Of the headers, only the door operations are installed
# (HEADERS); the machinery under them (INTERNAL) is built and checked the
# same way but stays in the tree, beside its unit, so the layer check sees
# one folder whatever a header's audience.

# Kept where every directory sees it: the fuzz project calls these
# functions from outside this tree's scope.
set(ZINDO_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake CACHE INTERNAL
    "The script that checks a folder's includes")

# zindo_door_folder(<name> [USES <folder>...] SOURCES ... HEADERS ...
#                   [INTERNAL ...] TESTS ...)
# in door/<name>/CMakeLists.txt (or board/). USES names the folders directly
# below that this one calls; what they use comes with them. HEADERS are what
# a door program includes, installed; INTERNAL headers are the library's own.
function(zindo_door_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;SOURCES;HEADERS;INTERNAL;TESTS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zindo_door_folder(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(closure ${name})
  foreach(used IN LISTS arg_USES)
    get_property(below GLOBAL PROPERTY ZINDO_FOLDER_USES_${used})
    if(NOT below)
      message(FATAL_ERROR "${name} uses ${used}, which is not a folder defined below it")
    endif()
    list(APPEND closure ${below})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY ZINDO_FOLDER_USES_${name} ${closure})

  set(target zindo_${name})
  add_library(${target} OBJECT ${arg_SOURCES} ${arg_HEADERS} ${arg_INTERNAL})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zindo_warnings>)
  if(NOT name STREQUAL "board")
    set_property(GLOBAL APPEND PROPERTY ZINDO_DOOR_FOLDERS ${name})
    list(TRANSFORM arg_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
    set_property(GLOBAL APPEND PROPERTY ZINDO_DOOR_HEADERS_${name} ${headers})
  endif()

  set(checked ${arg_SOURCES} ${arg_HEADERS} ${arg_INTERNAL})
  set(tests "")
  if(ZINDO_BUILD_TESTS)
    set(tests ${arg_TESTS})
  endif()
  list(TRANSFORM checked PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM tests PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  zindo_check_layer(${target} ${name} "${closure}" "${checked}" "${tests}")

  if(tests)
    # Named as before the split: door_platform_tests, ..., board_tests.
    if(name STREQUAL "board")
      set(binary board_tests)
    else()
      set(binary door_${name}_tests)
    endif()
    zindo_folder_tests(${binary} ${target} "${closure}" ${tests})
  endif()
endfunction()

# Refuses, at build time, an include of a folder outside `allowed` in the
# files of `target` (the library's files) and in its tests (which may also
# use testing/).
function(zindo_check_layer target name allowed files tests)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layers)
  # Lists travel to the script joined with "|": a ";" would split the
  # command's arguments.
  list(JOIN allowed "|" allowed_arg)
  list(JOIN files "|" files_arg)
  list(JOIN tests "|" tests_arg)
  set(commands COMMAND ${CMAKE_COMMAND} -DFOLDER=${name} -DALLOWED=${allowed_arg}
               -DFILES=${files_arg} -DSTAMP=${stamp} -P ${ZINDO_CHECK_INCLUDES})
  if(tests)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -DFOLDER=${name}_tests
         -DALLOWED=${allowed_arg}|testing -DFILES=${tests_arg} -DSTAMP=${stamp}
         -P ${ZINDO_CHECK_INCLUDES})
  endif()
  add_custom_command(OUTPUT ${stamp} ${commands}
    DEPENDS ${files} ${tests} ${ZINDO_CHECK_INCLUDES}
    COMMENT "Checking the includes of ${name} against the layer order" VERBATIM)
  add_custom_target(${target}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layers)
endfunction()

# zindo_check_program(<name> USES <folder or header>... TARGETS <target>...
#                     [TESTS <target>...] [FILES <file>...])
# A program beside the library's folders, checked as a folder named <name>
# ("tools/zindo-watch", "examples/card_door", "fuzz") that may use what USES
# lists and itself: the sources of TARGETS and FILES (headers no target
# lists) as its files, the sources of TESTS as its tests. Every one of the
# targets waits for the check.
function(zindo_check_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;TARGETS;TESTS;FILES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_TARGETS)
    message(FATAL_ERROR "zindo_check_program(${name}): needs TARGETS, takes USES, TESTS, FILES")
  endif()
  set(files ${arg_FILES})
  set(tests "")
  foreach(kind files tests)
    if(kind STREQUAL "files")
      set(targets ${arg_TARGETS})
    else()
      set(targets ${arg_TESTS})
    endif()
    foreach(target IN LISTS targets)
      get_target_property(sources ${target} SOURCES)
      get_target_property(directory ${target} SOURCE_DIR)
      foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
          continue()  # objects of another target, checked with it
        endif()
        if(NOT IS_ABSOLUTE "${source}")
          set(source "${directory}/${source}")
        endif()
        list(APPEND ${kind} "${source}")
      endforeach()
    endforeach()
  endforeach()
  set(allowed ${name} ${arg_USES})
  list(REMOVE_DUPLICATES allowed)
  list(GET arg_TARGETS 0 first)
  zindo_check_layer(${first} ${name} "${allowed}" "${files}" "${tests}")
  foreach(target IN LISTS arg_TARGETS arg_TESTS)
    if(NOT target STREQUAL first)
      add_dependencies(${target} ${first}_layers)
    endif()
  endforeach()
endfunction()

# One unit-test binary per folder, linking the objects of the folders it may
# use and nothing above them.
function(zindo_folder_tests binary target closure)
  add_executable(${binary} ${ARGN})
  foreach(folder IN LISTS closure)
    target_link_libraries(${binary} PRIVATE zindo_${folder})
  endforeach()
  # Object libraries give their objects only to a target that links them
  # directly, so the test support is named here, not through another target.
  # The fakes stand in for the machine, so the pure folder's tests, which
  # have no machine to fake, get only GoogleTest (and the headers).
  if("platform" IN_LIST closure)
    target_link_libraries(${binary} PRIVATE zindo_fakes zindo_testing)
  else()
    target_include_directories(${binary} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  target_link_libraries(${binary} PRIVATE GTest::gtest_main zindo_warnings)
  add_dependencies(${binary} ${target}_layers)
  gtest_discover_tests(${binary} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
endfunction()
