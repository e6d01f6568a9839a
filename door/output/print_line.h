// A line of a dialogue: colour-coded text on both screens, a line end and
// the bell if asked, then the time watch and the sysop's status line, as a
// door prints each line it says to the caller.
#pragma once

#include <cstdint>
#include <string>

namespace door {

void PrintLine(const std::string& text, int16_t beep, int16_t new_line);

}  // namespace door
