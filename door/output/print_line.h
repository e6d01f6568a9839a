// A line of a dialogue: colour-coded text on both screens, a line end and
// the bell if asked, then the time watch and the sysop's status line, as a
// door prints each line it says to the caller.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Prints the colour-coded `text` on both screens, then a line end when
// `new_line` is nonzero and the bell when `beep` is nonzero, then runs the
// time watch (which may end the door) and redraws the status line.
void PrintLine(const std::string& text, int16_t beep, int16_t new_line);

}  // namespace door
