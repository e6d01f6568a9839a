/*
 * Checks the ASCII case functions on single bytes, whole texts and comparisons, above all that
 * bytes outside A-Z and a-z stay untouched.
 */
#include "door/codec/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace door::codec {
namespace {

TEST(AsciiUpper, OnlyTheSmallLettersChange) {
  // Covers all 256 byte values, so the punctuation next to the letters and the upper half are
  // included.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool small = byte >= 'a' && byte <= 'z';
    const bool capital = byte >= 'A' && byte <= 'Z';
    EXPECT_EQ(AsciiUpper(c), small ? static_cast<char>(byte - 32) : c) << "byte " << byte;
    EXPECT_EQ(AsciiLower(c), capital ? static_cast<char>(byte + 32) : c) << "byte " << byte;
  }
}

TEST(UpperAscii, CodePage437LettersStayAsTheyAre) {
  // 0x81 is u with diaeresis, 0x9A its capital: neither is touched.
  EXPECT_EQ(UpperAscii("c:\\bbs\\door.sys \x81\x9a"), "C:\\BBS\\DOOR.SYS \x81\x9a");
  EXPECT_EQ(LowerAscii("ZINDO.DAT \x81\x9a"), "zindo.dat \x81\x9a");
  // The explicit length keeps the zero byte and the letter after it, where a plain literal would
  // end at the zero.
  EXPECT_EQ(UpperAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(EqualIgnoringAsciiCase, SameButForTheCaseOfLetters) {
  EXPECT_TRUE(EqualIgnoringAsciiCase("Door.Sys", "DOOR.SYS"));
  EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualIgnoringAsciiCase("DOOR.SYS", "DOOR.SY"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("\x81", "\x9a"));  // no locale's letters
  EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));        // 32 apart, but no letters
}

}  // namespace
}  // namespace door::codec
