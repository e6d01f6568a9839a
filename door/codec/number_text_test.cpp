/*
 * Checks the three number writers against tables of literal texts, each holding zero, a negative
 * number and both ends of the type's range.
 */
#include "door/codec/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace door::codec {
namespace {

TEST(NumberText, DigitsWithoutSignPosition) {
  struct Case {
    int16_t n;
    const char* text;
  };
  // -32768 must give 32768, which int16_t cannot hold, so this row fails if the negated value is
  // put back into 16 bits.
  for (Case c :
       {Case{42, "42"}, Case{-5, "5"}, Case{0, "0"}, Case{32767, "32767"}, Case{-32768, "32768"}}) {
    EXPECT_EQ(NumberText(c.n), c.text) << c.n;
  }
}

TEST(LongText, DigitsWithoutSignPosition) {
  struct Case {
    int32_t n;
    const char* text;
  };
  for (Case c : {Case{14400, "14400"}, Case{-1, "1"}, Case{0, "0"},
                 Case{std::numeric_limits<int32_t>::max(), "2147483647"},
                 Case{std::numeric_limits<int32_t>::min(), "2147483648"}}) {
    EXPECT_EQ(LongText(c.n), c.text) << c.n;
  }
}

TEST(SignedText, ABlankWhereAPlusSignWouldStand) {
  struct Case {
    int32_t n;
    const char* text;
  };
  // Zero takes the blank too, and the smallest number keeps its minus.
  for (Case c : {Case{0, " 0"}, Case{255, " 255"}, Case{-1, "-1"},
                 Case{std::numeric_limits<int32_t>::max(), " 2147483647"},
                 Case{std::numeric_limits<int32_t>::min(), "-2147483648"}}) {
    EXPECT_EQ(SignedText(c.n), c.text) << c.n;
  }
}

}  // namespace
}  // namespace door::codec
