#include "door/platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

namespace door::platform {
namespace {

TEST(SystemClock, ReadsSecondsSinceMidnightAndNeverGoesBack) {
  SystemClock clock;
  const double first = clock.SecondsSinceMidnight();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 86400.0 + 60.0);
  double previous = first;
  for (int i = 0; i < 1000; ++i) {
    const double now = clock.SecondsSinceMidnight();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

TEST(SystemClock, SleepPassesAtLeastThatMuchTime) {
  SystemClock clock;
  const double before = clock.SecondsSinceMidnight();
  clock.Sleep(0.02);
  EXPECT_GE(clock.SecondsSinceMidnight() - before, 0.02);
}

TEST(SystemClock, SleepIgnoresArgumentsThatAreNoTime) {
  // Each returns at once, where taken literally it would put the door to
  // sleep for a day or for ever; the bound leaves room for a loaded machine.
  SystemClock clock;
  for (const double seconds : {-5.0, 0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::infinity()}) {
    const auto before = std::chrono::steady_clock::now();
    clock.Sleep(seconds);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took.count(), 0.25) << "Sleep(" << seconds << ") took " << took.count() << " s";
  }
}

// Whether text has the form of pattern, where '9' stands for any digit.
bool HasForm(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool ok = pattern[i] == '9' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
    if (!ok) return false;
  }
  return true;
}

int Field(const std::string& text, size_t at) {
  return std::stoi(text.substr(at, 2));
}

TEST(SystemClock, DateAndTimeTextsHaveTheLogsForm) {
  SystemClock clock;
  const std::string date = clock.DateText();
  const std::string time = clock.TimeText();
  ASSERT_TRUE(HasForm(date, "99-99-9999")) << date;
  EXPECT_GE(Field(date, 0), 1) << date;
  EXPECT_LE(Field(date, 0), 12) << date;
  EXPECT_GE(Field(date, 3), 1) << date;
  EXPECT_LE(Field(date, 3), 31) << date;
  EXPECT_GE(std::stoi(date.substr(6)), 2000) << date;
  ASSERT_TRUE(HasForm(time, "99:99:99")) << time;
  EXPECT_LE(Field(time, 0), 23) << time;
  EXPECT_LE(Field(time, 3), 59) << time;
  EXPECT_LE(Field(time, 6), 60) << time;  // a leap second
}

TEST(SystemClock, UnixSecondsIsTheWallClockInUtc) {
  // Read between two readings of the C library's own wall clock, which counts
  // from the same epoch in UTC whatever the local time zone is.
  SystemClock clock;
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const int64_t now = clock.UnixSeconds();
  const int64_t after = static_cast<int64_t>(std::time(nullptr));
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace door::platform
