// Colour codes (Ctrl-C and a code character), the 37-colour table behind
// them and the SGR sequence a caller's terminal gets for a colour pair.
// Pure: reads AnsiOn, outputs nothing.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// A PC colour pair: foreground 0-15 (16-31 blinking), background 0-7.
struct ColorPairValue {
  int16_t fore;
  int16_t back;
};

// The colour number a code character stands for: '0'-'9' are 0-9 and 'A'-'Z'
// 10-35 (':' to '@' land on 3-9); what falls outside 1-36 is pair 0 to
// ColorPair.
int16_t ColorCodeNumber(char code);
// The pair of colour `number` in the table; outside 1-36, pair 0 (grey on
// black).
ColorPairValue ColorPair(int16_t number);
// The SGR sequence that sets the pair on the caller's terminal (it starts
// with a reset); "" when AnsiOn is 0 or the pair is beyond 31 on 7.
std::string AnsiColor(int16_t fore, int16_t back);
// Whether a blank printed in this pair looks other than a blank on black: a
// background, or blink (a terminal may draw a blinking blank as a bar). Such
// a colour must not outlive its line, or the next line's blanks take it.
bool ColorShowsOnBlanks(int16_t fore, int16_t back);

}  // namespace door
