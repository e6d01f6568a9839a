#include "door/platform/clock.h"

#include <time.h>

#include <cstdio>

#include "door/platform/process.h"

namespace door::platform {
namespace {

double Seconds(const timespec& ts) {
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The local wall time now, and its fraction of a second.
tm LocalNow(double* fraction = nullptr) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  if (fraction) *fraction = static_cast<double>(ts.tv_nsec) / 1e9;
  return local;
}

}  // namespace

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Seconds(ts);
}

SystemClock::SystemClock() {
  double fraction = 0;
  const tm local = LocalNow(&fraction);
  wall_at_start_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
  mono_at_start_ = MonotonicSeconds();
}

double SystemClock::SecondsSinceMidnight() {
  // Counted on from the start, never read from the wall again: past midnight
  // the reading goes beyond 86400 instead of starting over, and a change of
  // the system clock moves no time limit.
  return wall_at_start_ + (MonotonicSeconds() - mono_at_start_);
}

std::string SystemClock::DateText() {
  const tm local = LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

std::string SystemClock::TimeText() {
  const tm local = LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

int64_t SystemClock::UnixSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec);
}

void SystemClock::Sleep(double seconds) {
  // Bounded to a day: a wild argument must not put the door to sleep for
  // good. A signal ends the sleep early on purpose, so a hang-up is acted on.
  if (!(seconds > 0)) return;
  (void)SleepUntilReady(nullptr, 0, seconds);
}

}  // namespace door::platform
