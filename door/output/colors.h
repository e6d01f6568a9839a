// Colour codes (Ctrl-C and a code character), the 37-colour table behind
// them and the SGR sequence a caller's terminal gets for a colour pair.
// Pure: reads AnsiOn, outputs nothing.
#pragma once

#include <cstdint>
#include <string>

namespace door {

struct ColorPairValue {
  int16_t fore;
  int16_t back;
};

int16_t ColorCodeNumber(char code);
ColorPairValue ColorPair(int16_t number);
std::string AnsiColor(int16_t fore, int16_t back);
// Whether a blank printed in this pair looks other than a blank on black: a
// background, or blink (a terminal may draw a blinking blank as a bar). Such
// a colour must not outlive its line, or the next line's blanks take it.
bool ColorShowsOnBlanks(int16_t fore, int16_t back);

}  // namespace door
