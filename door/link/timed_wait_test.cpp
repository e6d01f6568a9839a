/*
 * Runs the whole-second waits and the hang-up against a fake clock, keyboard and serial line, so
 * that no real time passes. The tests move the clock, queue keys or drop the carrier, then look at
 * where the clock stopped, how often it slept and what was left unread. The hang-up is made of
 * waits, and a wait checks the carrier, so whether it runs to its end depends on the watch being
 * suspended first.
 */
#include "door/link/timed_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "door/link/carrier_watch.h"
#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"
#include "testing/screen_checks.h"
#include "testing/signals.h"
#include "testing/trapped_errors.h"
#include "testing/watched_line.h"

namespace door {
namespace {

using platform::Screen;
using testing::RowWith;

class TimedWaitTest : public ::testing::Test, protected testing::WatchedRemote {
 protected:
  // The error codes the trap handler was given, in order.
  std::vector<int> codes;
};

// --- WaitSeconds ------------------------------------------------------------

TEST_F(TimedWaitTest, WaitSecondsCountsFromTheRoundedClock) {
  struct Case {
    double start;
    int16_t seconds;
    double end;
  };
  // The end is the start rounded to a whole second, halves to even, plus the seconds asked for.
  // Two seconds from 36000.4 last 1.6, from 36000.6 they last 2.4; one second from 36000.5 lasts
  // only 0.5, and 0 seconds from 36000.6 still wait 0.4.
  for (Case c : {Case{36000.4, 2, 36002.0}, Case{36000.6, 2, 36003.0}, Case{36000.5, 1, 36001.0},
                 Case{36001.5, 1, 36003.0}, Case{36000.6, 0, 36001.0}}) {
    SCOPED_TRACE(c.start);
    m.clock.now = c.start;
    WaitSeconds(c.seconds);
    EXPECT_GE(m.clock.now, c.end);
    EXPECT_LT(m.clock.now, c.end + 0.1);
  }
}

TEST_F(TimedWaitTest, WaitSecondsSleepsBetweenPasses) {
  m.clock.now = 36000.0;
  WaitSeconds(2);
  // Naps of a tenth of a second: about twenty, not thousands of passes.
  EXPECT_GE(m.clock.sleeps, 20);
  // Adding 0.1 twenty times can fall a hair short of the end, hence room for one nap more.
  EXPECT_LE(m.clock.sleeps, 21);
}

TEST_F(TimedWaitTest, WaitSecondsMakesOnePassWhenAlreadyDue) {
  for (int16_t seconds : {int16_t{0}, int16_t{-5}}) {
    // Rounded down to 36000, the end is already behind the clock. The key is polled before the
    // time is compared, so one is still taken.
    m.clock.now = 36000.4;
    m.clock.sleeps = 0;
    m.keyboard.Push("a");
    WaitSeconds(seconds);
    EXPECT_EQ(m.clock.sleeps, 0);
    EXPECT_TRUE(m.keyboard.Empty());  // the one pass polled a key
  }
}

TEST_F(TimedWaitTest, WaitSecondsThrowsAwayKeysFromBothSides) {
  m.keyboard.Push("a");
  // The length is given because the key's first byte is zero, which would end a plain C string.
  m.keyboard.Push(std::string("\0\x3b", 2));  // F1
  m.keyboard.Push("b");
  line.Type("xyz");
  WaitSeconds(1);
  EXPECT_TRUE(m.keyboard.Empty());
  EXPECT_TRUE(line.input.empty());
  EXPECT_EQ(line.sent, "");
}

TEST_F(TimedWaitTest, WaitSecondsStopsAtOnceOnATrappedCarrierLoss) {
  testing::TrapAndResume(codes);
  line.carrier = false;
  // The handler resumes, so the carrier check returns 0 and the wait gives up before its first
  // nap, having raised the error once.
  WaitSeconds(5);
  EXPECT_EQ(m.clock.sleeps, 0);
  EXPECT_EQ(codes, std::vector<int>{255});
}

TEST_F(TimedWaitTest, WaitSecondsEndsTheDoorWhenCarrierDrops) {
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { WaitSeconds(5); }), 0);
  // The loss is seen on the first pass, not after the five seconds.
  EXPECT_LT(m.clock.now, 36000.2);
}

// --- HangUp -----------------------------------------------------------------

TEST_F(TimedWaitTest, HangUpTogglesDtrWithASecondBetween) {
  // The waits inside the hang-up check the carrier; suspended, they cannot end the door between
  // two DTR changes.
  SuspendCarrierWatch();
  m.clock.now = 36000.0;
  HangUp();
  ASSERT_EQ(line.dtr_log.size(), 4u);
  const int expected[] = {0, 1, 0, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(line.dtr_log[i].first, expected[i]) << i;
  for (size_t i = 1; i < 4; ++i) {
    const double gap = line.dtr_log[i].second - line.dtr_log[i - 1].second;
    // A one-second wait counted from a rounded clock can last from 0.5 to 1.5 seconds.
    EXPECT_GE(gap, 0.5) << i;
    EXPECT_LE(gap, 1.5) << i;
  }
  EXPECT_TRUE(line.dtr);
}

TEST_F(TimedWaitTest, HangUpWithoutSuspendingEndsTheDoorWhenTheCarrierGoes) {
  line.drop_carrier_with_dtr = true;
  // DTR falls, the carrier goes with it, and the carrier check of the wait that follows ends the
  // door before DTR is raised again.
  EXPECT_EQ(m.RunUntilExit(HangUp), 0);
  ASSERT_EQ(line.dtr_log.size(), 1u);  // ended in the first wait
  EXPECT_NE(RowWith("(**CARRIER DROPPED**)"), 0);
}

TEST_F(TimedWaitTest, HangUpAfterSuspendingRunsToTheEnd) {
  line.drop_carrier_with_dtr = true;
  SuspendCarrierWatch();
  // No exit code means the function came back by itself, with the door still running.
  EXPECT_EQ(m.RunUntilExit(HangUp), std::nullopt);
  EXPECT_EQ(line.dtr_log.size(), 4u);
}

}  // namespace
}  // namespace door
