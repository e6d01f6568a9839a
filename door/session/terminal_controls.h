// Colour-coded text from outside (a board line someone may have planted in
// the file, a line from another BBS) made fit to send to a caller: what acts
// on the caller's terminal rather than on the screen is taken out. Pure: it
// sends, prints and reads nothing.
#pragma once

#include <string>
#include <string_view>

namespace door {

// `text` less every control string and control byte that could do more than
// draw: OSC strings (ESC ] to BEL or ESC \), DCS, SOS, PM and APC strings
// (ESC P, ESC X, ESC ^, ESC _ to ESC \), every other escape sequence, and the
// control bytes 0-31 but for Ctrl-C, ESC, BS, LF and CR. What stays: the
// colour codes (Ctrl-C and the code character after it, whatever it is), SGR
// sequences (ESC [ ... m) and cursor moves (ESC [ ... A, B, C, D, H or f;
// ESC [ s and ESC [ u without parameters), and every byte from 32 to 255. A
// string or sequence that does not end before the text does goes to the end.
std::string StripTerminalControls(std::string_view text);

}  // namespace door
