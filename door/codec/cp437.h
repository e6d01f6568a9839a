// Code page 437 to Unicode, all 256 glyphs (the control range as the PC draws
// it), and the encoder to UTF-8. Used when drawing the local screen on a
// modern terminal and for callers whose terminal speaks UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace door::codec {

// The Unicode code point of the PC glyph for a byte.
char32_t Cp437ToUnicode(uint8_t byte);
// Appends the UTF-8 form of the glyph of byte to out.
void AppendCp437AsUtf8(uint8_t byte, std::string& out);
// The code page 437 byte whose glyph is code point cp, or -1 when none.
int UnicodeToCp437(char32_t cp);

}  // namespace door::codec
