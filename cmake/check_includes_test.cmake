# Runs check_includes.cmake on the small files of testing/fixtures/includes
# and compares what it says on standard error, byte for byte, with what each
# case expects; a case that passes must leave the stamp, one that fails must
# not.
#
#   cmake -DCHECK=<check_includes.cmake> -DFIXTURES=<dir> -DWORK=<dir>
#         -P check_includes_test.cmake
cmake_minimum_required(VERSION 3.20)
foreach(needed CHECK FIXTURES WORK)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "check_includes_test: -D${needed}=... is missing")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")
set(f "${FIXTURES}")
set(refusal_end "CMake Error at ")

# check(<folder> ALLOWED <folder or header>... FILES <fixture>... [REFUSED <line>...])
# Without REFUSED, the files must pass.
function(check folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ALLOWED;FILES;REFUSED")
  set(paths "")
  foreach(file IN LISTS arg_FILES)
    list(APPEND paths "${FIXTURES}/${file}")
  endforeach()
  list(JOIN paths "|" paths)
  list(JOIN arg_ALLOWED "|" allowed)
  set(stamp "${WORK}/case.layers")
  file(REMOVE "${stamp}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DALLOWED=${allowed} -DFILES=${paths}
            -DSTAMP=${stamp} -P "${CHECK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(what "${folder} on ${arg_FILES}")
  set(wrong "")
  if(NOT arg_REFUSED)
    if(NOT result EQUAL 0 OR NOT err STREQUAL "" OR NOT EXISTS "${stamp}")
      set(wrong "expected to pass; exit ${result}, said:\n${err}")
    endif()
  else()
    list(JOIN arg_REFUSED "\n" lines)
    set(expected "Include against the layer order:\n${lines}\n\n")
    string(LENGTH "${expected}" length)
    string(FIND "${err}" "${expected}" at)
    set(rest "")
    if(at EQUAL 0)
      string(SUBSTRING "${err}" ${length} -1 rest)
    endif()
    if(result EQUAL 0 OR EXISTS "${stamp}")
      set(wrong "expected to fail; exit ${result}, said:\n${err}")
    elseif(NOT at EQUAL 0 OR NOT rest MATCHES "^${refusal_end}")
      set(wrong "expected to say:\n${expected}then the error; said:\n${err}")
    elseif(NOT rest MATCHES "the includes above break the layer order")
      set(wrong "no error that stops the build after the list; said:\n${err}")
    endif()
  endif()
  if(wrong)
    set_property(GLOBAL APPEND_STRING PROPERTY wrong_cases "-- ${what}: ${wrong}\n")
  endif()
endfunction()

set(session_uses session platform codec)
set(installed codec platform session link output input cards ftn)

# The machine rule: above platform, the C++ standard library only, and not
# its errors of system calls; in codec, nothing of it that reaches the
# machine. Two files in one run: each is looked at.
check(session ALLOWED ${session_uses} FILES session_unit.cpp codec_unit.cpp REFUSED
  "${f}/session_unit.cpp: includes <unistd.h>: session may include no system header but the C++ standard library's (the machine is platform's)"
  "${f}/session_unit.cpp: includes <cerrno>: session reaches the machine only through platform")
check(codec ALLOWED codec FILES codec_unit.cpp REFUSED
  "${f}/codec_unit.cpp: includes <cstdio>: codec is pure: nothing that reaches the machine"
  "${f}/codec_unit.cpp: includes <fstream>: codec is pure: nothing that reaches the machine"
  "${f}/codec_unit.cpp: includes <random>: codec is pure: nothing that reaches the machine")
check(platform ALLOWED platform codec FILES platform_unit.cpp REFUSED
  "${f}/platform_unit.cpp: includes <board/board_store.h>: platform may use only platform, codec")

# Tests (and so their test support) may reach the machine, never a folder
# above theirs; the same file outside a test is refused.
check(session_tests ALLOWED ${session_uses} testing FILES session_unit_test.cpp)
check(codec_tests ALLOWED codec testing FILES codec_unit.cpp)
check(session_tests ALLOWED ${session_uses} testing FILES upward_test.cpp REFUSED
  "${f}/upward_test.cpp: includes \"board/board_store.h\": session_tests may use only session, platform, codec, testing")
check(session ALLOWED ${session_uses} FILES session_unit_test.cpp REFUSED
  "${f}/session_unit_test.cpp: includes <gtest/gtest.h>: session may include no system header but the C++ standard library's (the machine is platform's)"
  "${f}/session_unit_test.cpp: includes <sys/wait.h>: session may include no system header but the C++ standard library's (the machine is platform's)"
  "${f}/session_unit_test.cpp: includes <unistd.h>: session may include no system header but the C++ standard library's (the machine is platform's)"
  "${f}/session_unit_test.cpp: includes <cerrno>: session reaches the machine only through platform"
  "${f}/session_unit_test.cpp: includes \"testing/pty.h\": session may use only session, platform, codec")

# The programs beside the library: each with the folders it may use, and a
# header named alone.
check(tools/zindo-watch ALLOWED tools/zindo-watch codec platform board/version.h
  FILES watch_tool.cpp REFUSED
  "${f}/watch_tool.cpp: includes <ctime>: tools/zindo-watch reaches the machine only through platform"
  "${f}/watch_tool.cpp: includes \"board/board_store.h\": tools/zindo-watch may use only tools/zindo-watch, codec, platform, board/version.h"
  "${f}/watch_tool.cpp: includes \"door/session/text_lines.h\": tools/zindo-watch may use only tools/zindo-watch, codec, platform, board/version.h"
  "${f}/watch_tool.cpp: includes \"tools/zindo-board/board_text.h\": tools/zindo-watch may use only tools/zindo-watch, codec, platform, board/version.h")
check(examples/card_door ALLOWED examples/card_door ${installed} FILES example_door.cpp REFUSED
  "${f}/example_door.cpp: includes <pthread.h>: examples/card_door may include no system header but the C++ standard library's (the machine is platform's)"
  "${f}/example_door.cpp: includes \"board/zindo.h\": examples/card_door may use only examples/card_door, codec, platform, session, link, output, input, cards, ftn"
  "${f}/example_door.cpp: includes \"testing/fake_machine.h\": examples/card_door may use only examples/card_door, codec, platform, session, link, output, input, cards, ftn")
check(fuzz ALLOWED fuzz ${installed} board testing FILES example_door.cpp REFUSED
  "${f}/example_door.cpp: includes <pthread.h>: fuzz may include no system header but the C++ standard library's (the machine is platform's)")

# The ways around: a path in quotes that names no folder, a computed
# include, an include the check would not follow, and a C header's own name
# for a standard one. Platform may use the last, not the others.
check(board ALLOWED board ${installed} FILES escapes.cpp REFUSED
  "${f}/escapes.cpp: includes \"../board/board_store.h\": names no folder of the project"
  "${f}/escapes.cpp: includes \"unistd.h\": names no folder of the project"
  "${f}/escapes.cpp: #include HEADER: an include the check cannot read"
  "${f}/escapes.cpp: includes <string.h>: board may include no system header but the C++ standard library's (the machine is platform's)"
  "${f}/escapes.cpp: #include_next <string>: an include the check cannot read")
check(platform ALLOWED platform codec FILES escapes.cpp REFUSED
  "${f}/escapes.cpp: includes \"../board/board_store.h\": names no folder of the project"
  "${f}/escapes.cpp: includes \"unistd.h\": names no folder of the project"
  "${f}/escapes.cpp: #include HEADER: an include the check cannot read"
  "${f}/escapes.cpp: #include_next <string>: an include the check cannot read")

get_property(wrong GLOBAL PROPERTY wrong_cases)
if(wrong)
  message(NOTICE "The include check said what it should not:\n${wrong}")
  message(FATAL_ERROR "check_includes.cmake: cases failed (above)")
endif()
