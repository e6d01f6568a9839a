// Reading the door's text files line by line as BBS packages really write
// them: CR LF, LF alone or CR alone end a line, and a last line may lack its
// end. The numbers on the lines are leading_number.h's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace door {

// Lines of a file (a name in the current directory, matched without regard
// to case, or a path), at most max_lines of them, each cut at
// max_line_bytes. A file that cannot be opened gives no lines. The bound
// keeps a huge or binary file from costing more than the caller asked for.
std::vector<std::string> ReadTextLines(const std::string& name, size_t max_lines,
                                       size_t max_line_bytes = 4096);

// The same, from a descriptor already open for reading (left open).
std::vector<std::string> ReadTextLinesFrom(int fd, size_t max_lines, size_t max_line_bytes = 4096);

// The same, from bytes in memory: the lines a file of these bytes gives.
std::vector<std::string> SplitTextLines(std::string_view bytes, size_t max_lines,
                                        size_t max_line_bytes = 4096);

}  // namespace door
