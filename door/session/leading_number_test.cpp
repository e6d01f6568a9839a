#include "door/session/leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "door/codec/rounding.h"

namespace door {
namespace {

using codec::ToInt16;
using codec::ToInt32;

struct NumberCase {
  std::string text;
  double value;
};

TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
  const NumberCase cases[] = {
      {"42", 42},
      {"38400", 38400},
      {"  8", 8},           // packages that pad their values
      {"\t 19200", 19200},  // tabs are blanks too
      {"-5", -5},
      {"+7", 7},
      {"2700.00", 2700},
      {"   2735.50", 2735.5},
      {"-0.75", -0.75},
      {".5", 0.5},
      {"12abc", 12},
      {"38400 BAUD,N,8,1", 38400},
      {"1e5", 1},  // no exponents: the letter ends the number
      {"1,2,3", 1},
      {"0042", 42},
      {std::string(60, '0') + "7", 7},  // leading zeros are not digits that saturate
      {"", 0},
      {"N", 0},
      {" N", 0},
      {"-", 0},
      {"- 5", 0},  // a blank after the sign ends it
      {"KB", 0},
      {"COM1:", 0},
      {std::string(1, '\0') + "5", 0},
  };
  for (const NumberCase& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(LeadingNumber, HugeNumbersSaturate) {
  std::string forty(40, '9');
  double big = LeadingNumber(forty);
  EXPECT_TRUE(std::isfinite(big));
  EXPECT_GE(big, 1e18);
  double small = LeadingNumber("-" + forty);
  EXPECT_TRUE(std::isfinite(small));
  EXPECT_LE(small, -1e18);
  EXPECT_EQ(ToInt32(big), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ToInt16(small), std::numeric_limits<int16_t>::min());
  // A megabyte of digits (and of fraction digits) still gives a finite value.
  EXPECT_TRUE(std::isfinite(LeadingNumber(std::string(1 << 20, '7'))));
  EXPECT_DOUBLE_EQ(LeadingNumber("3." + std::string(1 << 20, '0')), 3.0);
}

}  // namespace
}  // namespace door
