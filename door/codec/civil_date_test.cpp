/*
 * Checks the date conversions against known days and each other, and month lengths against the
 * leap year rule.
 */
#include "door/codec/civil_date.h"

#include <gtest/gtest.h>

namespace door::codec {
namespace {

TEST(CivilDate, KnownDaysBothWays) {
  struct Case {
    int64_t year;
    int month, day;
    int64_t days;
  };
  // Includes the day before 1970, a leap day with the day after it, and 2106-02-07, where an
  // unsigned 32-bit count of seconds runs out.
  const Case cases[] = {
      {1970, 1, 1, 0},     {1969, 12, 31, -1},  {2000, 2, 29, 11016},
      {2000, 3, 1, 11017}, {2027, 1, 1, 20819}, {2106, 2, 7, 49710},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month;
    const CivilDate date = CivilFromDays(c.days);
    EXPECT_EQ(date.year, c.year) << c.days;
    EXPECT_EQ(date.month, c.month) << c.days;
    EXPECT_EQ(date.day, c.day) << c.days;
  }
}

TEST(CivilDate, DaysInMonthKeepsTheLeapYears) {
  EXPECT_EQ(DaysInMonth(2027, 1), 31);
  EXPECT_EQ(DaysInMonth(2027, 4), 30);
  EXPECT_EQ(DaysInMonth(2027, 2), 28);
  EXPECT_EQ(DaysInMonth(2028, 2), 29);
  // Divisible by 100 but not by 400, so no leap year, unlike 2000.
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
}

TEST(CivilDate, EveryDayOfFourCenturiesGoesBackToItself) {
  // Runs from one 400-year cycle before 1970 to two after it, so negative counts are covered too.
  for (int64_t days = -146097; days <= 2 * 146097; ++days) {
    const CivilDate date = CivilFromDays(days);
    ASSERT_EQ(DaysFromCivil(date.year, date.month, date.day), days);
  }
}

}  // namespace
}  // namespace door::codec
