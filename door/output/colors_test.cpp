#include "door/output/colors.h"

#include <gtest/gtest.h>

#include <string>

#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

struct ColorRow {
  int number;
  char code;
  int fore;
  int back;
  const char* sequence;
};

// Every colour a code can name: its code character, its pair and the exact
// bytes a caller with ANSI receives for it.
constexpr ColorRow kRows[] = {
    {0, '0', 7, 0, "\x1b[0m"},
    {1, '1', 11, 0, "\x1b[0;1;36;40m"},
    {2, '2', 14, 0, "\x1b[0;1;33;40m"},
    {3, '3', 5, 0, "\x1b[0;35;40m"},
    {4, '4', 15, 1, "\x1b[0;1;37;44m"},
    {5, '5', 2, 0, "\x1b[0;32;40m"},
    {6, '6', 28, 0, "\x1b[0;1;5;31;40m"},
    {7, '7', 1, 0, "\x1b[0;34;40m"},
    {8, '8', 15, 0, "\x1b[0;1;37;40m"},
    {9, '9', 10, 0, "\x1b[0;1;32;40m"},
    {10, 'A', 14, 1, "\x1b[0;1;33;44m"},
    {11, 'B', 13, 1, "\x1b[0;1;35;44m"},
    {12, 'C', 11, 1, "\x1b[0;1;36;44m"},
    {13, 'D', 7, 1, "\x1b[0;37;44m"},
    {14, 'E', 14, 2, "\x1b[0;1;33;42m"},
    {15, 'F', 15, 2, "\x1b[0;1;37;42m"},
    {16, 'G', 15, 3, "\x1b[0;1;37;46m"},
    {17, 'H', 14, 3, "\x1b[0;1;33;46m"},
    {18, 'I', 0, 3, "\x1b[0;30;46m"},
    {19, 'J', 15, 4, "\x1b[0;1;37;41m"},
    {20, 'K', 14, 4, "\x1b[0;1;33;41m"},
    {21, 'L', 11, 4, "\x1b[0;1;36;41m"},
    {22, 'M', 10, 4, "\x1b[0;1;32;41m"},
    {23, 'N', 15, 5, "\x1b[0;1;37;45m"},
    {24, 'O', 14, 5, "\x1b[0;1;33;45m"},
    {25, 'P', 0, 5, "\x1b[0;30;45m"},
    {26, 'Q', 0, 6, "\x1b[0;30;43m"},
    {27, 'R', 11, 6, "\x1b[0;1;36;43m"},
    {28, 'S', 14, 6, "\x1b[0;1;33;43m"},
    {29, 'T', 15, 6, "\x1b[0;1;37;43m"},
    {30, 'U', 0, 7, "\x1b[0;7m"},
    {31, 'V', 1, 7, "\x1b[0;34;47m"},
    {32, 'W', 14, 7, "\x1b[0;1;33;47m"},
    {33, 'X', 15, 7, "\x1b[0;1;37;47m"},
    {34, 'Y', 23, 0, "\x1b[0;5;37;40m"},
    {35, 'Z', 30, 0, "\x1b[0;1;5;33;40m"},
    {36, '[', 31, 0, "\x1b[0;1;5;37;40m"},
};

class ColorsTest : public ::testing::Test {
 protected:
  void SetUp() override { DoorSession.AnsiOn = -1; }
  door::testing::FakeMachine m;
};

TEST_F(ColorsTest, EveryCodeGivesItsPairAndSequence) {
  for (const ColorRow& row : kRows) {
    SCOPED_TRACE(std::string("code ") + row.code);
    // Number 0 reaches grey on black through the fallback in ColorPair, the others by indexing the
    // table.
    int16_t number = ColorCodeNumber(row.code);
    EXPECT_EQ(number, row.number);
    ColorPairValue pair = ColorPair(number);
    EXPECT_EQ(pair.fore, row.fore);
    EXPECT_EQ(pair.back, row.back);
    EXPECT_EQ(AnsiColor(pair.fore, pair.back), row.sequence);
  }
}

// A background or blink shows on a blank; bold and the foreground alone do
// not. Of the table, only the ten codes on black that do not flash.
TEST_F(ColorsTest, BackgroundsAndBlinkShowOnBlanks) {
  const std::string plain_on_blanks = "01235789";
  for (const ColorRow& row : kRows) {
    SCOPED_TRACE(std::string("code ") + row.code);
    const bool shows = plain_on_blanks.find(row.code) == std::string::npos;
    EXPECT_EQ(ColorShowsOnBlanks(static_cast<int16_t>(row.fore), static_cast<int16_t>(row.back)),
              shows);
  }
  EXPECT_TRUE(ColorShowsOnBlanks(16, 0));   // flashing black on black
  EXPECT_FALSE(ColorShowsOnBlanks(0, 0));   // concealed: a blank stays a blank
  EXPECT_FALSE(ColorShowsOnBlanks(15, 0));  // bold alone
}

TEST_F(ColorsTest, CodeNumberIsByteValueWithPunctuationGapSkipped) {
  EXPECT_EQ(ColorCodeNumber('['), 36);
  // 97 - 48 - 7 = 42, beyond the last entry 36, so a lower-case letter is not folded to its
  // capital.
  EXPECT_EQ(ColorCodeNumber('a'), 42);
  // The seven marks between "9" and "A" fall back onto 3-9.
  const char marks[] = ":;<=>?@";
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(std::string("code ") + marks[i]);
    // The colon gives 58 - 48 = 10, then 10 - 7 = 3; the at sign gives 16 - 7 = 9.
    EXPECT_EQ(ColorCodeNumber(marks[i]), i + 3);
  }
  // 32 - 48 = -16 is not above 9, so the 7 is not taken off.
  EXPECT_EQ(ColorCodeNumber(' '), -16);
  // A high byte counts as its unsigned value, not a negative char.
  EXPECT_EQ(ColorCodeNumber(static_cast<char>(0xff)), 255 - 55);
}

TEST_F(ColorsTest, ColonIsMagentaLikeThree) {
  ColorPairValue pair = ColorPair(ColorCodeNumber(':'));
  EXPECT_EQ(pair.fore, 5);
  EXPECT_EQ(pair.back, 0);
}

TEST_F(ColorsTest, NumbersOutsideTheTableAreGreyOnBlack) {
  for (int number : {0, -1, -32768, 37, 42, 255, 32767}) {
    SCOPED_TRACE(number);
    ColorPairValue pair = ColorPair(static_cast<int16_t>(number));
    EXPECT_EQ(pair.fore, 7);
    EXPECT_EQ(pair.back, 0);
    EXPECT_EQ(AnsiColor(pair.fore, pair.back), "\x1b[0m");
  }
}

// AnsiColor compares the special pairs with the whole foreground number before it takes off blink
// (16) and bold (8). So 8, 16 and 24 miss those pairs although all three leave colour 0 after the
// split.
TEST_F(ColorsTest, SplitsBoldAndBlinkBeforeTheSpecialPairs) {
  EXPECT_EQ(AnsiColor(7, 0), "\x1b[0m");
  EXPECT_EQ(AnsiColor(7, 1), "\x1b[0;37;44m");
  EXPECT_EQ(AnsiColor(0, 0), "\x1b[0;8m");
  EXPECT_EQ(AnsiColor(0, 7), "\x1b[0;7m");
  // Dark grey and blinking black are not the concealed pair.
  EXPECT_EQ(AnsiColor(8, 0), "\x1b[0;1;30;40m");
  EXPECT_EQ(AnsiColor(16, 0), "\x1b[0;5;30;40m");
  EXPECT_EQ(AnsiColor(24, 7), "\x1b[0;1;5;30;47m");
  EXPECT_EQ(AnsiColor(15, 0), "\x1b[0;1;37;40m");
}

TEST_F(ColorsTest, OutOfRangePairSendsNothing) {
  // One half out of range is enough to suppress the whole sequence.
  EXPECT_EQ(AnsiColor(32, 0), "");
  EXPECT_EQ(AnsiColor(7, 8), "");
  EXPECT_EQ(AnsiColor(32767, 32767), "");
}

TEST_F(ColorsTest, NegativeHalvesAreLeftOut) {
  EXPECT_EQ(AnsiColor(-1, 1), "\x1b[0;44m");
  // The semicolon stays after the foreground because the background part that would follow it is
  // skipped.
  EXPECT_EQ(AnsiColor(4, -1), "\x1b[0;31;m");
  // The subtractions are done in int, so the lowest 16-bit value does not wrap round to a positive
  // colour.
  EXPECT_EQ(AnsiColor(-32768, -32768), "\x1b[0;m");
}

TEST_F(ColorsTest, NothingForACallerWithoutAnsi) {
  DoorSession.AnsiOn = 0;
  // Both loops run one step past each end of the valid ranges, since AnsiOn is tested ahead of the
  // range checks.
  for (int fore = -1; fore <= 32; ++fore) {
    for (int back = -1; back <= 8; ++back) {
      ASSERT_EQ(AnsiColor(static_cast<int16_t>(fore), static_cast<int16_t>(back)), "")
          << fore << " on " << back;
    }
  }
}

}  // namespace
}  // namespace door
