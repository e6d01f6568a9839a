#include "door/codec/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace door::codec {
namespace {

// A strict decoder of one UTF-8 character, written apart from the encoder.
// Returns the code point, or -1 when the bytes are not exactly one
// shortest-form character.
long DecodeOne(const std::string& s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    long cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return cp >= 0x80 ? cp : -1;
  }
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    long cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? cp : -1;
  }
  return -1;
}

std::string Utf8Of(int byte) {
  std::string out;
  AppendCp437AsUtf8(static_cast<uint8_t>(byte), out);
  return out;
}

TEST(AppendCp437AsUtf8, EveryByteIsOneWellFormedCharacterOfItsGlyph) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string utf8 = Utf8Of(byte);
    EXPECT_EQ(DecodeOne(utf8), static_cast<long>(Cp437ToUnicode(static_cast<uint8_t>(byte))))
        << "byte 0x" << std::hex << byte;
  }
}

TEST(AppendCp437AsUtf8, AppendsToWhatIsThere) {
  std::string out = "ab";
  AppendCp437AsUtf8(0xB3, out);
  EXPECT_EQ(out, "ab\xE2\x94\x82");
}

TEST(AppendCp437AsUtf8, KnownGlyphs) {
  struct Case {
    int byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "},       // drawn blank
      {0x01, "\u263A"},  // white face
      {0x03, "\u2665"},  // heart
      {0x07, "\u2022"},  // bullet, where the bell is
      {0x0D, "\u266A"},  // note, where CR is
      {0x1B, "\u2190"},  // left arrow, where ESC is
      {0x1F, "\u25BC"},  // down triangle
      {0x41, "A"},       // ASCII as itself
      {0x5C, "\\"},      // backslash, not the yen sign
      {0x7E, "~"},       // tilde
      {0x7F, "\u2302"},  // house
      {0x80, "\u00C7"},  // C cedilla
      {0x9E, "\u20A7"},  // peseta
      {0xB0, "\u2591"},  // light shade
      {0xB3, "\u2502"},  // single vertical line
      {0xC4, "\u2500"},  // single horizontal line
      {0xC9, "\u2554"},  // double top-left corner
      {0xDB, "\u2588"},  // full block
      {0xDF, "\u2580"},  // upper half block
      {0xE1, "\u00DF"},  // sharp s / beta
      {0xE6, "\u00B5"},  // micro
      {0xF9, "\u2219"},  // bullet operator
      {0xFA, "\u00B7"},  // middle dot
      {0xFE, "\u25A0"},  // black square
      {0xFF, "\u00A0"},  // no-break space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Of(c.byte), c.utf8) << "byte 0x" << std::hex << c.byte;
  }
}

TEST(Cp437ToUnicode, GlyphsAreDistinctButTheTwoBlanks) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_TRUE(seen.insert(Cp437ToUnicode(static_cast<uint8_t>(byte))).second)
        << "byte 0x" << std::hex << byte;
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(UnicodeToCp437, ReversesEveryGlyph) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte)
        << "byte 0x" << std::hex << byte;
  }
}

TEST(UnicodeToCp437, PrintableAsciiIsItself) {
  for (char32_t cp = 0x20; cp <= 0x7E; ++cp) {
    EXPECT_EQ(UnicodeToCp437(cp), static_cast<int>(cp))
        << "U+" << std::hex << static_cast<unsigned long>(cp);
  }
}

TEST(UnicodeToCp437, CodePointsWithoutAGlyphGiveMinusOne) {
  for (char32_t cp : {U'\u0000', U'\u0007', U'\u000D', U'\u001B', U'\u007F', U'\u0080', U'\u20AC',
                      U'\uFFFD', U'\U0001F600', char32_t{0x10FFFF}, char32_t{0x7FFFFFFF}}) {
    EXPECT_EQ(UnicodeToCp437(cp), -1) << "U+" << std::hex << static_cast<unsigned long>(cp);
  }
}

}  // namespace
}  // namespace door::codec
