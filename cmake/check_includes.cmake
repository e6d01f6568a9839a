# Checks one folder's files against the layer order: every project include
# ("door/<folder>/...", "board/...", "testing/...", "tools/...") must name a
# folder this one may use. Run by the build before the folder compiles, so an
# include against the order stops the build with the file and line named.
#
#   cmake -DFOLDER=<name> -DALLOWED=<a|b|...> -DFILES=<f|...> -DSTAMP=<file>
#         -P check_includes.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" ALLOWED "${ALLOWED}")
string(REPLACE "|" ";" FILES "${FILES}")
set(failures "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(header MATCHES "^door/([^/]+)/")
      set(used "${CMAKE_MATCH_1}")
    elseif(header MATCHES "^(board|testing|tools|fuzz)/")
      set(used "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    if(NOT used IN_LIST ALLOWED)
      string(APPEND failures "${file}: includes \"${header}\": ${FOLDER} may use only ${ALLOWED}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  string(REPLACE ";" ", " failures "${failures}")
  message(FATAL_ERROR "Include against the layer order:\n${failures}")
endif()
file(TOUCH "${STAMP}")
