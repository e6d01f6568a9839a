/*
 * Extends the header's single-byte case mapping to whole texts; the conversions work on their own
 * by-value copy, and the comparison rejects unequal lengths before indexing both texts.
 */
#include "door/codec/ascii.h"

namespace door::codec {

std::string UpperAscii(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace door::codec
