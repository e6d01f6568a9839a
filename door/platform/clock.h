// The clock: seconds since midnight with fractions, counted on a monotonic
// base from the wall time at start, so a limit that crosses midnight still
// expires (the reading then goes past 86400). Wall date and time for the log,
// and the wall clock in UTC seconds for deadlines a drop file gives.
#pragma once

#include <cstdint>
#include <string>

namespace door::platform {

// Seconds on the kernel's monotonic clock, for the platform's own waits and
// timeouts (never the door's time limit, which goes through Clock).
double MonotonicSeconds();

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double SecondsSinceMidnight() = 0;
  virtual std::string DateText() = 0;  // MM-DD-YYYY
  virtual std::string TimeText() = 0;  // HH:MM:SS, 24-hour
  // Seconds since 1970-01-01 00:00:00 UTC on the wall clock, read afresh.
  virtual int64_t UnixSeconds() = 0;
  // Sleeps up to `seconds` or until woken; the fake advances its reading.
  virtual void Sleep(double seconds) = 0;
};

class SystemClock : public Clock {
 public:
  SystemClock();
  double SecondsSinceMidnight() override;
  std::string DateText() override;
  std::string TimeText() override;
  int64_t UnixSeconds() override;
  void Sleep(double seconds) override;

 private:
  double wall_at_start_;  // seconds since local midnight when the door started
  double mono_at_start_;
};

}  // namespace door::platform
