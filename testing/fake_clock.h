// A settable clock for unit tests: time passes only while the door sleeps.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "door/platform/clock.h"

namespace door::testing {

class FakeClock : public platform::Clock {
 public:
  double SecondsSinceMidnight() override { return now; }
  std::string DateText() override { return date; }
  std::string TimeText() override { return time; }
  int64_t UnixSeconds() override { return unix_seconds; }
  // Time passes only while the door sleeps. A door that sleeps this often
  // is waiting for input the test never gives: fail instead of hanging.
  void Sleep(double seconds) override {
    now += seconds;
    if (++sleeps > sleep_limit)
      throw std::runtime_error("the door waited for input that never came");
  }

  double now = 36000.0;
  long sleeps = 0;
  long sleep_limit = 200000;
  std::string date = "12-21-1995";
  std::string time = "10:39:05";
  int64_t unix_seconds = 819542345;  // 1995-12-21 10:39:05 UTC, the date and time above
};

}  // namespace door::testing
