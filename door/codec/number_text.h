// Numbers as the door has always written them on screens, in file names and
// in its log: the digits alone, or with a blank where a plus sign would
// stand. Pure. NumberText and LongText are the door library's own names, so
// door programs reach them as door::NumberText.
#pragma once

#include <cstdint>
#include <string>

namespace door::codec {

// The digits without the sign position: a negative number loses its minus
// (-5 is "5"), as the status line and the drop-file names show it.
std::string NumberText(int16_t n);
// NumberText for a 32-bit number.
std::string LongText(int32_t n);

// The number with its sign position: a blank for 0 and above (" 5"), the
// minus below ("-5"), as the debug log's error number has always read.
std::string SignedText(int32_t n);

}  // namespace door::codec

namespace door {
using codec::LongText;
using codec::NumberText;
}  // namespace door
