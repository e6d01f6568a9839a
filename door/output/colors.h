// Colour codes for door programs (the code's colour from door/codec/coded_text.h,
// under the names the door has always used) and the SGR sequence a caller's
// terminal gets for a colour pair. Pure: reads AnsiOn, outputs nothing.
#pragma once

#include <cstdint>
#include <string>

#include "door/codec/coded_text.h"

namespace door {

using codec::ColorCodeNumber;
using codec::ColorPair;
using codec::ColorPairValue;
using codec::ColorShowsOnBlanks;

// The SGR sequence that sets the pair on an ANSI caller's terminal, each one
// starting from a reset; "" when the caller has no ANSI or the pair is out of
// the caller's reach (fore above 31, back above 7).
std::string AnsiColor(int16_t fore, int16_t back);

}  // namespace door
