// Code page 437 to Unicode, all 256 glyphs (the control range as the PC draws
// it), and the encoder to UTF-8. Used when drawing the local screen on a
// modern terminal and for callers whose terminal speaks UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace door::codec {

// The Unicode code point of the PC glyph for a byte.
char32_t Cp437ToUnicode(uint8_t byte);
// The UTF-8 form of one glyph: its bytes, the unused ones zero, then how
// many there are (1 to 3; every glyph lies in the basic multilingual plane).
struct Utf8Glyph {
  char bytes[3];
  uint8_t size;
};
// The UTF-8 form of every byte's glyph, for encoders that write in place.
extern const std::array<Utf8Glyph, 256> kCp437Utf8;
// Appends the UTF-8 form of the glyph of byte to out.
void AppendCp437AsUtf8(uint8_t byte, std::string& out);
// The code page 437 byte whose glyph is code point cp, or -1 when none.
int UnicodeToCp437(char32_t cp);

}  // namespace door::codec
