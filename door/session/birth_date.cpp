#include "door/session/birth_date.h"

#include <cstddef>

#include "door/codec/rounding.h"
#include "door/platform/machine.h"
#include "door/session/leading_number.h"

namespace door {
namespace {

// `count` characters from `start` (0-based), as far as the text has them.
std::string Part(const std::string& text, size_t start, size_t count) {
  if (start >= text.size()) return {};
  return text.substr(start, count);
}

int Number(const std::string& part) {
  return codec::ToInt16(LeadingNumber(part));
}

// The last `count` characters, or the whole text when it is shorter.
std::string Tail(const std::string& text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

struct Date {
  int year;
  int month;
  int day;
};

bool After(const Date& a, const Date& b) {
  if (a.year != b.year) return a.year > b.year;
  if (a.month != b.month) return a.month > b.month;
  return a.day > b.day;
}

}  // namespace

int16_t AgeFromBirthDate(const std::string& date) {
  // Two-character parts hold at most 99 and the year at most 9999, so the
  // sums below stay small whatever the text holds.
  const std::string today_text = platform::Time().DateText();  // MM-DD-YYYY
  const Date today{Number(Tail(today_text, 4)), Number(Part(today_text, 0, 2)),
                   Number(Part(today_text, 3, 2))};
  const int two_digit_year = Number(Tail(date, 2));
  Date birth{2000 + two_digit_year, Number(Part(date, 0, 2)), Number(Part(date, 3, 2))};
  // A two-digit year names the latest such year that is not yet to come:
  // 05 is 2005 and 70 is 1970, so a young caller is not aged a century.
  if (After(birth, today)) birth.year = 1900 + two_digit_year;

  int age = today.year - birth.year - 1;
  if (birth.month < today.month || (birth.month == today.month && birth.day <= today.day)) ++age;
  return static_cast<int16_t>(age);
}

}  // namespace door
