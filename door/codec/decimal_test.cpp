/*
 * Checks the two decimal parsers against tables of text, limit and expected result, and the digit
 * test against all 256 byte values. The whole-text parser must refuse whatever is not a plain
 * number within the limit, while the prefix parser must clamp and still report the full length of
 * the run.
 */
#include "door/codec/decimal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace door::codec {
namespace {

TEST(WholeDecimal, DigitsOnlyWithinTheLargestAndItsWidth) {
  struct Case {
    const char* text;
    uint32_t most;
    std::optional<uint32_t> value;  // nullopt: refused
  };
  // Two separate checks refuse numbers: "000001" is worth 1 but has six digits against the five of
  // 65535, while "99999" passes the width check and fails only the comparison after the loop.
  const Case cases[] = {
      {"0", 9, 0},
      {"7", 9, 7},
      {"9", 9, 9},
      {"10", 9, std::nullopt},  // wider than the largest
      {"65535", 65535, 65535},
      {"00001", 65535, 1},
      {"65536", 65535, std::nullopt},
      {"99999", 65535, std::nullopt},
      {"000001", 65535, std::nullopt},  // padded past the largest's width
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", 2147483647, std::nullopt},
      {"9999999999", 2147483647, std::nullopt},
      {"4294967295", 4294967295u, 4294967295u},
      {"99999999999999999999", 4294967295u, std::nullopt},
      {"36", 36, 36},
      {"37", 36, std::nullopt},
      {"", 65535, std::nullopt},
      {"+1", 65535, std::nullopt},
      {"-1", 65535, std::nullopt},
      {" 1", 65535, std::nullopt},
      {"1 ", 65535, std::nullopt},
      {"1a", 65535, std::nullopt},
      {"0x1", 65535, std::nullopt},
      {"\xd9", 65535, std::nullopt},  // a code page 437 byte above the digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeDecimal(c.text, c.most), c.value) << '"' << c.text << "\" within " << c.most;
  }
}

TEST(WholeDecimal, EveryByteButTheDigitsIsRefused) {
  for (int byte = 0; byte < 256; ++byte) {
    // Built by count, so byte 0 gives a text of one character; from a C string it would be empty
    // and test a different refusal.
    const std::string text(1, static_cast<char>(byte));
    const bool digit = byte >= '0' && byte <= '9';
    EXPECT_EQ(WholeDecimal(text, 9).has_value(), digit) << "byte " << byte;
    EXPECT_EQ(IsDecimalDigit(static_cast<char>(byte)), digit) << "byte " << byte;
  }
}

TEST(LeadingDecimal, TheRunAtTheFrontSaturated) {
  struct Case {
    const char* text;
    uint32_t most;
    size_t digits;
    uint32_t value;
  };
  // For "86401" the fifth digit makes 8640 * 10 + 1, one over the limit, so the value is clamped
  // to 86400 while the count still reaches 5.
  const Case cases[] = {
      {"300", 86400, 3, 300},
      {"300 s", 86400, 3, 300},
      {"007;", 86400, 3, 7},
      {"86400", 86400, 5, 86400},
      {"86401", 86400, 5, 86400},
      {"99999999999999999999999999999999999999", 86400, 38, 86400},
      {"4294967295", 4294967295u, 10, 4294967295u},
      {"42949672950", 4294967295u, 11, 4294967295u},
      {"", 86400, 0, 0},
      {" 1", 86400, 0, 0},
      {"-1", 86400, 0, 0},
      {"x", 86400, 0, 0},
  };
  for (const Case& c : cases) {
    // No row expects 12345, so the rows without digits prove that 0 is really written.
    uint32_t value = 12345;
    EXPECT_EQ(LeadingDecimal(c.text, c.most, value), c.digits) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace door::codec
