/*
 * Checks by return value and steady-clock time that a signal raised beforehand, a readable pipe or
 * the time limit each ends SleepUntilReady.
 */
#include "door/platform/process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "testing/signals.h"

namespace door::platform {
namespace {

using Steady = std::chrono::steady_clock;

double SecondsOf(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

TEST(SleepUntilReady, ASignalThatCameBeforeTheSleepEndsItAtOnceAndOnlyIt) {
  testing::RaiseHangupSignal();  // after the last sleep, before this one
  auto before = Steady::now();
  EXPECT_EQ(SleepUntilReady(nullptr, 0, 5.0), -1);
  // Far below the 5 seconds asked for, so a sleep that missed the earlier signal fails here.
  EXPECT_LT(SecondsOf(Steady::now() - before), 1.0);
  // The flag stays set, for the carrier check; the sleep after sleeps.
  EXPECT_TRUE(HangupSignalled());
  before = Steady::now();
  EXPECT_EQ(SleepUntilReady(nullptr, 0, 0.05), 0);
  EXPECT_GE(SecondsOf(Steady::now() - before), 0.05);
  // The hang-up flag outlasts both sleeps, so it is cleared for later tests in this process.
  testing::ClearSignalFlags();
}

TEST(SleepUntilReady, AReadyDescriptorEndsItAndTheTimeBoundsIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pollfd wait{fds[0], POLLIN, 0};
  auto before = Steady::now();
  // The write end must stay open: closing it would report POLLHUP and end this wait early.
  EXPECT_EQ(SleepUntilReady(&wait, 1, 0.05), 0);
  EXPECT_GE(SecondsOf(Steady::now() - before), 0.05);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  before = Steady::now();
  EXPECT_EQ(SleepUntilReady(&wait, 1, 5.0), 1);
  EXPECT_LT(SecondsOf(Steady::now() - before), 1.0);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace door::platform
