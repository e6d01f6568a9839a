// The line editor behind the prompted input's line mode, the line input with
// an inactivity time-out, and word-by-word recasing.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Line mode of GetInput (watched = false) and GetInputWatched (watched = true).
void EditLine(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed, bool watched);

// A line typed without a prompt or guide, echoed (as `mask` when that is not
// empty), at most `length` characters (0: 1024, and `length` is set to it);
// returns the line at Enter, or "" once `timeout` seconds pass without a key
// or a trapped carrier loss resumes the door. Ctrl-C, Esc, Tab, two-byte
// local keys and a key past `length` get the bell instead of being typed;
// the idle limit still ends the door.
std::string TimedInput(const std::string& mask, int16_t timeout, int16_t& length);
// Recases `text` in place: the first letter of each word upper case, the
// rest lower case (ASCII only).
void ProperCase(std::string& text);

}  // namespace door
