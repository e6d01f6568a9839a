/*
 * Checks the colour-code helpers from the single code up to whole texts: number and character
 * conversions, the walk in runs and codes, the count of visible characters and the centring built
 * on it. Several cases use repeated or trailing Ctrl-Cs, because the functions do not all treat
 * those alike.
 */
#include "door/codec/coded_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace door::codec {
namespace {

// A short name for building codes. Written as one literal, "\x03" followed by a digit or a letter
// A-F would be read as a single longer hex escape.
const auto Code = CodedColor;

TEST(CenterText, CentresOnColumnThirtyNineByVisibleLength) {
  struct Case {
    std::string text;
    size_t blanks;
  };
  // The blanks are 39 less half the visible length, rounded down: 14 characters give 39 - 7 = 32,
  // and both 78 and 79 give 0.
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
  // From 80 on the subtraction 39 - 40 would wrap round in size_t and ask for an enormous string,
  // so the text must come back unchanged.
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
  // The third Ctrl-C arms the skip once more, X is dropped, and y is left.
  EXPECT_EQ(StripCodes("\x03\x03" + Code('X') + "y"), "y");
}

// The walk's events as text: "t:RUN" for a plain run, "c:X" for a code.
std::vector<std::string> Walked(std::string_view text) {
  std::vector<std::string> events;
  WalkCodedText(
      text, [&](std::string_view run) { events.push_back("t:" + std::string(run)); },
      [&](char code) { events.push_back(std::string("c:") + code); });
  return events;
}

TEST(WalkCodedText, RunsAndCodesInOrder) {
  using Events = std::vector<std::string>;
  // An empty run is reported before a leading code and between adjacent ones. For two Ctrl-Cs and
  // "xy" the walk yields "xy", while StripCodes would leave only "y".
  const std::pair<std::string, Events> cases[] = {
      {"", {"t:"}},
      {"plain", {"t:plain"}},
      {Code('1') + "ab", {"t:", "c:1", "t:ab"}},
      {"a" + Code('1') + "b" + Code('Z') + "c", {"t:a", "c:1", "t:b", "c:Z", "t:c"}},
      {Code('1') + Code('2'), {"t:", "c:1", "t:", "c:2", "t:"}},
      // A Ctrl-C is the code character of the Ctrl-C before it.
      {"\x03\x03xy", {"t:", "c:\x03", "t:xy"}},
      // A Ctrl-C at the end selects nothing, and nothing comes after it.
      {"abc\x03", {"t:abc"}},
      {"\x03", {"t:"}},
  };
  for (const auto& [text, events] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Walked(text), events);
  }
}

TEST(CodedColor, IsTheCodeByteAndTheCharacter) {
  EXPECT_EQ(CodedColor('5'), (std::string{'\x03', '5'}));
  // The length is given because the code character is itself a zero byte, which would otherwise
  // end the literal.
  EXPECT_EQ(CodedColor('\0'), std::string("\x03\0", 2));
  EXPECT_EQ(kColorCode, '\x03');
}

TEST(CodeCharacter, InvertsColorCodeNumberOverTheTable) {
  for (int16_t number = 0; number <= 36; ++number) {
    const char code = CodeCharacter(number);
    EXPECT_EQ(ColorCodeNumber(code), number) << number;
    EXPECT_EQ(CodeColor(code), ColorPair(number)) << number;
  }
  EXPECT_EQ(CodeCharacter(9), '9');
  EXPECT_EQ(CodeCharacter(10), 'A');
  EXPECT_EQ(CodeCharacter(36), '[');
}

TEST(CodeColor, OutsideTheTableIsGreyOnBlack) {
  const ColorPairValue grey{7, 0};
  // These give -48, -16, 42, 200 and -45 as colour numbers, so both sides of the range 1-36 are
  // tried.
  for (char code : {'\0', ' ', 'a', '\xff', '\x03'}) {
    EXPECT_EQ(CodeColor(code), grey) << static_cast<int>(code);
  }
  EXPECT_EQ(CodeColor('4'), (ColorPairValue{15, 1}));
  EXPECT_EQ(CodeColor('['), (ColorPairValue{31, 0}));
}

TEST(EndsInsideColorCode, OnlyAnUnfinishedCodeCounts) {
  // With Ctrl-Cs alone, an even number closes in pairs and an odd number leaves the last one
  // waiting for its character.
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {"abc", false},
      {"abc\x03", true},
      {"abc" + Code('1'), false},
      {"\x03\x03", false},  // the second is the first's code character
      {"\x03\x03\x03", true},
  };
  for (const auto& [text, inside] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(EndsInsideColorCode(text), inside);
  }
}

}  // namespace
}  // namespace door::codec
