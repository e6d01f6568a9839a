# Checks one folder's files against the layer order and the machine rule.
# Run by the build before the folder compiles, so an include against them
# stops the build with the file and the include named.
#
# The layer order: every project include ("door/<folder>/...", "board/...",
# "testing/...", "fuzz/...", "tools/<tool>/...", "examples/<example>/...", in
# quotes or not) must name a folder in ALLOWED, or be a header ALLOWED names
# itself ("board/version.h"). An include in quotes that names no project
# folder ("unistd.h", "../board/x.h") is refused: it would slip past the
# order; so is one the check cannot read (#include MACRO, #include_next).
#
# The machine rule: only door/platform calls the operating system.
#   - platform, testing and every unit test (FOLDER "<name>_tests": they make
#     ptys and fork) may include any header;
#   - every other folder (the library's above platform, board, tools/...,
#     examples/..., fuzz) may include, in angle brackets, only the C++20
#     standard library, and of it not <cerrno>, <csignal>, <ctime> or
#     <csetjmp>: errors of system calls, signals and the wall clock are the
#     machine's, which these folders reach through platform (whose clock the
#     tests can fake);
#   - codec, the pure folder, also refuses every standard header that
#     reaches the machine: files and consoles (<fstream>, <iostream>,
#     <cstdio>, <cwchar>, <filesystem>), the process (<cstdlib>, <locale>,
#     <clocale>, <cfenv>), clocks (<chrono>), threads and what serves them,
#     and <random>: random_device reads the machine, and a pure function is
#     given its randomness rather than drawing it.
# The standard headers are an allowlist, not a denylist of the system's:
# the standard's list is fixed and short, while no denylist would name every
# header of the system and of the libraries installed on it.
#
#   cmake -DFOLDER=<name> -DALLOWED=<a|b|...> -DFILES=<f|...> -DSTAMP=<file>
#         -P check_includes.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" ALLOWED "${ALLOWED}")
string(REPLACE "|" ";" FILES "${FILES}")
string(REPLACE ";" ", " allowed_text "${ALLOWED}")

set(standard_headers
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
  condition_variable coroutine deque exception execution filesystem format forward_list fstream
  functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits
  list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
  ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream
  stack stdexcept stop_token streambuf string string_view strstream syncstream system_error
  thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
  variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype)
set(machine_headers cerrno csignal ctime csetjmp)
set(pure_refused
  fstream iostream cstdio cwchar filesystem cstdlib locale clocale cfenv chrono random thread
  future mutex shared_mutex condition_variable semaphore latch barrier stop_token atomic
  syncstream execution)

if(FOLDER MATCHES "_tests$" OR FOLDER STREQUAL "platform" OR FOLDER STREQUAL "testing")
  set(system_rule any)
elseif(FOLDER STREQUAL "codec")
  set(system_rule pure)
else()
  set(system_rule standard)
endif()

set(failures "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(quoted TRUE)
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(quoted FALSE)
    else()
      string(STRIP "${line}" line)
      string(APPEND failures "${file}: ${line}: an include the check cannot read\n")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    if(quoted)
      set(shown "\"${header}\"")
    else()
      set(shown "<${header}>")
    endif()

    if(header MATCHES "^(door|tools|examples)/([^/]+)/")
      if(CMAKE_MATCH_1 STREQUAL "door")
        set(used "${CMAKE_MATCH_2}")
      else()
        set(used "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
      endif()
    elseif(header MATCHES "^(board|testing|fuzz)/")
      set(used "${CMAKE_MATCH_1}")
    elseif(quoted)
      string(APPEND failures "${file}: includes ${shown}: names no folder of the project\n")
      continue()
    else()
      if(system_rule STREQUAL "any")
        continue()
      endif()
      if(NOT header IN_LIST standard_headers)
        string(APPEND failures "${file}: includes ${shown}: ${FOLDER} may include no system "
               "header but the C++ standard library's (the machine is platform's)\n")
      elseif(header IN_LIST machine_headers)
        string(APPEND failures "${file}: includes ${shown}: ${FOLDER} reaches the machine only "
               "through platform\n")
      elseif(system_rule STREQUAL "pure" AND header IN_LIST pure_refused)
        string(APPEND failures "${file}: includes ${shown}: ${FOLDER} is pure: nothing that "
               "reaches the machine\n")
      endif()
      continue()
    endif()
    if(NOT used IN_LIST ALLOWED AND NOT header IN_LIST ALLOWED)
      string(APPEND failures "${file}: includes ${shown}: ${FOLDER} may use only ${allowed_text}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  # The list as it is, on standard error; the error that stops the build
  # follows it.
  message(NOTICE "Include against the layer order:\n${failures}")
  message(FATAL_ERROR "the includes above break the layer order")
endif()
file(TOUCH "${STAMP}")
