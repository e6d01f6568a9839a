#include "door/session/birth_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/fake_machine.h"

namespace door {
namespace {

struct AgeCase {
  const char* today;  // MM-DD-YYYY, as the clock gives it
  std::string birth;
  int16_t age;
};

TEST(AgeFromBirthDate, WholeYearsSinceTheBirthday) {
  const AgeCase cases[] = {
      {"12-24-1995", "12-25-70", 24},  // the day before the birthday
      {"12-25-1995", "12-25-70", 25},  // on the birthday
      {"12-26-1995", "12-25-70", 25}, {"01-01-1996", "12-25-70", 25},
      {"11-30-1995", "12-01-70", 24},  // an earlier month of the birthday's year
      {"12-21-1995", "07/14/71", 24},  // separators are not looked at
      {"12-21-1995", "07.14.71", 24},
  };
  for (const AgeCase& c : cases) {
    testing::FakeMachine m;
    m.clock.date = c.today;
    EXPECT_EQ(AgeFromBirthDate(c.birth), c.age) << c.birth << " on " << c.today;
  }
}

TEST(AgeFromBirthDate, TwoDigitYearIsTheLatestNotToCome) {
  const AgeCase cases[] = {
      {"06-01-2025", "05-16-05", 20},  // 2005, not 1905
      {"06-01-2025", "06-02-05", 19},
      {"06-01-2025", "05-16-26", 99},  // 2026 is still to come: 1926
      {"06-01-2025", "06-01-25", 0},   // born today
      {"06-01-2025", "06-02-25", 99},  // tomorrow in 2025 is to come: 1925
      {"06-01-2025", "01-01-00", 25},
      {"06-01-2025", "07-14-71", 53},
  };
  for (const AgeCase& c : cases) {
    testing::FakeMachine m;
    m.clock.date = c.today;
    EXPECT_EQ(AgeFromBirthDate(c.birth), c.age) << c.birth << " on " << c.today;
  }
}

TEST(AgeFromBirthDate, ShortOrGarbledTextGivesWhatItsCharactersSay) {
  // Missing or non-numeric parts count as 0; nothing past the text is read.
  const AgeCase cases[] = {
      {"12-21-1995", "", 95},        // 00-00-00: 2000 is to come, so 1900
      {"12-21-1995", "7", 88},       // month 7, year "7": 1907
      {"12-21-1995", "1-2-70", 25},  // month "1-", day "-7", year 70
      {"12-21-1995", "ab/cd/ef", 95},
      {"12-21-1995", std::string("\x00\x00-\x00\x00-\x00\x00", 8), 95},
      {"06-01-2025", "05-16-2005", 20},  // a four-digit year: its last two digits count
  };
  for (const AgeCase& c : cases) {
    testing::FakeMachine m;
    m.clock.date = c.today;
    EXPECT_EQ(AgeFromBirthDate(c.birth), c.age) << '"' << c.birth << "\" on " << c.today;
  }
}

}  // namespace
}  // namespace door
