#include "door/session/coded_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace door {
namespace {

// A colour code: Ctrl-C and its code character.
std::string Code(char code) {
  return std::string("\x03") + code;
}

TEST(CenterText, CentresOnColumnThirtyNineByVisibleLength) {
  struct Case {
    std::string text;
    size_t blanks;
  };
  const Case cases[] = {
      {"DOOR.SYS ONLY!", 32},
      {Code('5') + "Press (Enter) to continue...", 25},
      {"", 39},
      {"x", 39},
      {"xy", 38},
      {std::string(77, 'x'), 1},
      {std::string(78, 'x'), 0},
      {std::string(79, 'x'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CenterText(c.text), std::string(c.blanks, ' ') + c.text);
  }
}

TEST(CenterText, TextAsWideAsTheScreenGetsNoBlanks) {
  for (size_t length : {80u, 81u, 1000u}) {
    std::string text(length, 'x');
    EXPECT_EQ(CenterText(text), text) << length;
  }
  // Codes do not count towards the width.
  std::string coded = Code('1') + std::string(79, 'x');
  EXPECT_EQ(CenterText(coded), coded);
}

TEST(StripCodes, EachCtrlCTakesTheNextCharacter) {
  EXPECT_EQ(StripCodes(""), "");
  EXPECT_EQ(StripCodes("plain"), "plain");
  EXPECT_EQ(StripCodes(Code('5') + "Press"), "Press");
  EXPECT_EQ(StripCodes("a" + Code('1') + "2"), "a2");
  EXPECT_EQ(StripCodes("abc\x03"), "abc");
  // Two in a row take the character after them too.
  EXPECT_EQ(StripCodes("\x03" + Code('X') + "y"), "y");
  EXPECT_EQ(StripCodes("\x03\x03" + Code('X') + "y"), "y");
}

}  // namespace
}  // namespace door
