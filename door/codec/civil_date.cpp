/*
 * Converts between calendar dates and day counts with integer arithmetic alone, both ways using
 * years that start in March.
 */
#include "door/codec/civil_date.h"

namespace door::codec {

// Both count in 400-year eras of 146097 days from 0000-03-01, so that the
// leap day falls at an era's year end; 719468 days lie from there to 1970.

int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // January and February belong to the March-based year before.
  year -= month <= 2 ? 1 : 0;
  // Division rounds towards zero, so negative years are shifted first: -1 gives era -1, year 399
  // of it.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  // Five months from March make 153 days; 1 April gives (153 + 2) / 5 = 31.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

int DaysInMonth(int64_t year, int64_t month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

CivilDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  // Leap days are taken out before dividing: day 1460 is year 3's leap day, and 1459 / 365 is 3,
  // not 4.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  date.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

}  // namespace door::codec
