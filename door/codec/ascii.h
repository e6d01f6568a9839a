// Letter case for the door's texts: ASCII letters only. Names and answers
// come from DOS-era files, drop files and callers' terminals, and a byte
// above 127 is a code page 437 glyph, not a letter of any locale. Pure.
#pragma once

#include <string>
#include <string_view>

namespace door::codec {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with a-z in capitals (or A-Z in small letters); every other byte
// as it was.
std::string UpperAscii(std::string text);
std::string LowerAscii(std::string text);

// Whether two texts are the same but for the case of ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace door::codec
