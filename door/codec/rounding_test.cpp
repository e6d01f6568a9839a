/*
 * Pins ties, clamping at both ends of each type, infinity and NaN for the two conversions.
 */
#include "door/codec/rounding.h"

#include <gtest/gtest.h>

#include <limits>

namespace door::codec {
namespace {

TEST(ToInt16, RoundsHalfToEvenAndClamps) {
  struct Case {
    double value;
    int16_t result;
  };
  // 32767.5 ties up to the even 32768 and is clamped back, while -32768.5 ties to -32768, already
  // the lowest value. An infinity minus its floor is NaN, yet the rounding still returns that
  // infinity and the clamp catches it.
  const Case cases[] = {
      {0.0, 0},
      {2.4, 2},
      {2.5, 2},
      {2.6, 3},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {-2.6, -3},
      {0.5, 0},
      {1.5, 2},
      {32767.0, 32767},
      {32767.4, 32767},
      {32767.5, 32767},
      {40000.0, 32767},
      {1e18, 32767},
      {-32768.0, -32768},
      {-32768.5, -32768},
      {-99999.0, -32768},
      {-1e18, -32768},
      {std::numeric_limits<double>::infinity(), 32767},
      {-std::numeric_limits<double>::infinity(), -32768},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt16(c.value), c.result) << c.value;
}

TEST(ToInt32, RoundsHalfToEvenAndClamps) {
  struct Case {
    double value;
    int32_t result;
  };
  // A double holds 2147483647.5 exactly, so the tie goes up to 2147483648 and the clamp brings it
  // back.
  const Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {36000.5, 36000},
      {36001.5, 36002},
      {2147483647.0, 2147483647},
      {2147483647.5, 2147483647},
      {3e9, 2147483647},
      {1e18, 2147483647},
      {-2147483648.0, std::numeric_limits<int32_t>::min()},
      {-2147483648.5, std::numeric_limits<int32_t>::min()},
      {-1e18, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<double>::infinity(), 2147483647},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt32(c.value), c.result) << c.value;
}

}  // namespace
}  // namespace door::codec
