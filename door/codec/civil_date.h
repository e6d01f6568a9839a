// Dates of the proleptic Gregorian calendar as days since 1970-01-01 and
// back, for the UTC texts the door reads and writes (a drop file's logoff
// deadline, FTN message dates, the board's records of who wrote a line).
// Pure: no clock and no time zone.
#pragma once

#include <cstdint>

namespace door::codec {

struct CivilDate {
  int64_t year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

// Days from 1970-01-01 to the date (negative before it). The month must be
// 1-12; a day past the month's end counts on into the next.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);

// The days of `month` (1-12) in `year`: February has 29 in a leap year.
int DaysInMonth(int64_t year, int64_t month);

// The date `days` after 1970-01-01.
CivilDate CivilFromDays(int64_t days);

}  // namespace door::codec
