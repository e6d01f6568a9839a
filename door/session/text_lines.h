// Reading the door's text files line by line and the numbers on them, as
// BBS packages really write them: CR LF, LF alone or CR alone end a line, a
// last line may lack its end, and numbers may be huge, signed or padded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/platform/rounding.h"

namespace door {

// Lines of a file (a name in the current directory, matched without regard
// to case, or a path), at most max_lines of them, each cut at
// max_line_bytes. A file that cannot be opened gives no lines. The bound
// keeps a huge or binary file from costing more than the caller asked for.
std::vector<std::string> ReadTextLines(const std::string& name, size_t max_lines,
                                       size_t max_line_bytes = 4096);

// The same, from a descriptor already open for reading (left open).
std::vector<std::string> ReadTextLinesFrom(int fd, size_t max_lines, size_t max_line_bytes = 4096);

// The decimal number at the start of text, blanks before it skipped, 0 when
// it does not start with one; fractions allowed. Digits beyond what a
// double holds saturate rather than overflow.
double LeadingNumber(const std::string& text);

// Rounds to the nearest whole number (halves to even) and clamps into range.
using platform::ToInt16;
using platform::ToInt32;

}  // namespace door
