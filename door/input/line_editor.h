// The line editor behind the prompted input's line mode, the line input with
// an inactivity time-out, and word-by-word recasing.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Line mode of GetInput (watched = false) and GetInputWatched (watched = true).
void EditLine(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed, bool watched);

std::string TimedInput(const std::string& mask, int16_t timeout, int16_t& length);
void ProperCase(std::string& text);

}  // namespace door
