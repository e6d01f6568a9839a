/*
 * Drives the time limit, the idle limit and the stalled-line rule on a fake machine whose clock
 * the tests set by hand, so an expiry falls on an exact second. The fixture puts a remote caller
 * in a session ending at 36000; a test then moves the clock or the end and looks at the result,
 * the bytes sent, the screen or the session fields. A call that may end the door goes through
 * RunUntilExit, which yields the exit code, or nullopt when the call simply returned.
 */
#include "door/output/time_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "door/platform/machine.h"
#include "door/platform/wake_deadlines.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/environment.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"
#include "testing/screen_checks.h"
#include "testing/trapped_errors.h"

namespace door {
namespace {

using platform::Screen;
using testing::RowWith;

class TimeCheckTest : public ::testing::Test {
 protected:
  TimeCheckTest() : line(m.line) {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    DoorSession.StatusLineOn = -1;
    DoorSession.EndTime = 36000;
    // Something on the status row for the expiry to blank.
    Screen().Locate(25, 1);
    Screen().Write("JOHN SMITH");
    // The text area must stop at 24 here, or the later check that the ended door has it back at 25
    // would prove nothing.
    Screen().SetTextArea(1, 24);
    Screen().Locate(1, 1);
  }

  // Stays above line, which refers into it: members are built in declaration order, whatever the
  // constructor's list says.
  testing::FakeMachine m;
  testing::MemoryLine& line;
  std::vector<int> codes;
};

TEST_F(TimeCheckTest, AWatchedWaitWakesAtTheLimitOrTheNextMinuteShown) {
  const double now = m.clock.now;
  DoorSession.EndTime = static_cast<int32_t>(now) + 3600;
  // 3600 - 3599.5 is 0.5; the extra 0.001 puts the wake just past the change, so the status line
  // already has a new minute to show.
  EXPECT_NEAR(SecondsToTimeCheck(), 0.501, 1e-9);  // 60 minutes shown until 3599.5 s are left
  m.clock.now = now + 10.0;
  EXPECT_NEAR(SecondsToTimeCheck(), 50.501, 1e-9);  // 59 shown until 3539.5 s are left
  // Without the status line only the limit counts.
  DoorSession.StatusLineOn = 0;
  EXPECT_NEAR(SecondsToTimeCheck(), 3590.0, 1e-9);
  DoorSession.StatusLineOn = -1;
  // The last minute shows 0 until the limit: the limit comes first.
  DoorSession.EndTime = static_cast<int32_t>(m.clock.now) + 30;
  // SecondsToTimeCheck takes the smaller of the time left and the time to the next minute, so it
  // cannot sleep past the limit.
  EXPECT_NEAR(SecondsToTimeCheck(), 30.0, 1e-9);
  // Past it, nothing to wake for: the pass that saw it has acted.
  m.clock.now += 30.0;
  EXPECT_EQ(SecondsToTimeCheck(), platform::kNoDeadline);
}

TEST_F(TimeCheckTest, ExpiryTellsBothSidesWaitsTwoSecondsAndEnds) {
  m.clock.now = 36000.0;  // reaching EndTime is enough
  m.keyboard.Push("x");
  EXPECT_EQ(m.RunUntilExit(TimeCheck), 0);
  EXPECT_EQ(line.sent,
            "\r\n\r\n"
            "\x1b[0;1;5;31;40mTime Has EXPIRED\x1b[0m"
            "\r\n\r\n");
  EXPECT_EQ(testing::ScreenRow(3), "Time Has EXPIRED");
  // The two seconds come from WaitSeconds(2); the upper bound leaves a little room for the clock
  // to move in the steps around it.
  EXPECT_GE(m.clock.now, 36002.0);
  EXPECT_LT(m.clock.now, 36002.2);
  EXPECT_EQ(Screen().RowText(25), std::string(80, ' '));
  EXPECT_EQ(Screen().frame().at(25, 1).fore, 7);
  EXPECT_EQ(Screen().TextBottom(), 25);
  EXPECT_TRUE(m.keyboard.Empty());  // the wait swallowed the key
  EXPECT_TRUE(line.closed);
}

// --- A line that takes no output ------------------------------------------

TEST_F(TimeCheckTest, AStalledLineWaitsOnWithinTheLimits) {
  testing::IdleLimitSetting limit("300");
  m.clock.now = 35990.0;
  EXPECT_TRUE(LineStalled(0.0));
  // One second short of the idle limit, and the clock is ten seconds short of EndTime, so neither
  // test in LineStalled holds.
  EXPECT_TRUE(LineStalled(299.0));
  EXPECT_EQ(line.sent, "");
}

TEST_F(TimeCheckTest, AStalledLineMeetsTheTimeLimitAsAPromptDoes) {
  testing::IdleLimitSetting limit("300");
  m.clock.now = 36000.0;
  // A stall of 1 second is far below 300, so only the clock can end the door here.
  EXPECT_EQ(m.RunUntilExit([] { (void)LineStalled(1.0); }), 0);
  EXPECT_NE(RowWith("Time Has EXPIRED"), 0);
  EXPECT_TRUE(line.closed);
}

TEST_F(TimeCheckTest, AStalledLineMeetsTheIdleLimitAsAPromptDoes) {
  {
    testing::IdleLimitSetting limit("5");
    m.clock.now = 35000.0;
    // A stall equal to the limit is enough, as the comparison is >=. The clock is 1000 seconds
    // before EndTime, which rules out the other message.
    EXPECT_EQ(m.RunUntilExit([] { (void)LineStalled(5.0); }), 0);
    EXPECT_NE(RowWith("Idle time limit reached; returning you to the BBS."), 0);
    EXPECT_EQ(RowWith("Time Has EXPIRED"), 0);
  }
  // No limit: the wait goes on however long the line takes nothing.
  testing::IdleLimitSetting none("0");
  // This also needs the flag set by the end above to be cleared again: while it is set,
  // LineStalled returns false at once.
  EXPECT_TRUE(LineStalled(100000.0));
}

TEST_F(TimeCheckTest, AStalledLineGivesAHostThatTrapsItsOutputUpInstead) {
  testing::IdleLimitSetting limit("300");
  DoorSession.TrapErrors = -1;
  m.clock.now = 36000.0;
  // With the trap on, LineStalled returns false before it reaches TimeCheck, so nothing is printed
  // or raised here.
  EXPECT_EQ(m.RunUntilExit([] { EXPECT_FALSE(LineStalled(1.0)); }), std::nullopt);
  EXPECT_EQ(RowWith("Time Has EXPIRED"), 0);
  DoorSession.TrapErrors = 0;
}

TEST_F(TimeCheckTest, BeforeEndTimeNothingHappens) {
  m.clock.now = 35999.9;
  EXPECT_EQ(m.RunUntilExit(TimeCheck), std::nullopt);
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(DoorSession.SecondsLeft, 0);  // 0.1 rounds to 0
}

TEST_F(TimeCheckTest, TrappedExpiryGoesToTheHandlerEveryTime) {
  testing::TrapAndResume(codes);
  m.clock.now = 36010.4;
  EXPECT_EQ(m.RunUntilExit(TimeCheck), std::nullopt);
  // 36000 - 36010.4 is -10.4, rounded to -10: time overrun is kept as a negative number, not cut
  // off at 0.
  EXPECT_EQ(DoorSession.SecondsLeft, -10);
  EXPECT_EQ(m.RunUntilExit(TimeCheck), std::nullopt);
  // TimeCheck keeps no note of an expiry it has reported, so each call past the limit raises the
  // error again.
  EXPECT_EQ(codes, (std::vector<int>{254, 254}));
  EXPECT_EQ(LastError(), 254);
  EXPECT_EQ(line.sent, "");
}

TEST_F(TimeCheckTest, TrapWithoutHandlerShowsTheExpiry) {
  // The trap alone does not hold the door open: RaiseError must also return true, and without a
  // handler the expiry takes its normal course.
  DoorSession.TrapErrors = -1;
  m.clock.now = 36001.0;
  EXPECT_EQ(m.RunUntilExit(TimeCheck), 0);
  EXPECT_NE(line.sent.find("Time Has EXPIRED"), std::string::npos);
}

TEST_F(TimeCheckTest, SecondsLeftRoundsHalvesToEven) {
  struct Case {
    double now;
    int32_t left;
  };
  DoorSession.EndTime = 36100;
  // 36000.5 leaves 99.5, which goes up to 100, while 36001.5 leaves 98.5, which goes down to 98.
  // Each time is below 36100, so TimeCheck returns and can be called directly.
  for (Case c : {Case{36000.0, 100}, Case{36000.5, 100}, Case{36001.5, 98}, Case{36000.4, 100},
                 Case{36000.6, 99}, Case{36099.5, 0}, Case{36098.5, 2}, Case{36099.9, 0}}) {
    SCOPED_TRACE(c.now);
    m.clock.now = c.now;
    TimeCheck();
    EXPECT_EQ(DoorSession.SecondsLeft, c.left);
  }
}

TEST_F(TimeCheckTest, SecondsLeftSaturates) {
  DoorSession.EndTime = std::numeric_limits<int32_t>::max();
  // The difference is about 1e12, far beyond int32_t, so the conversion must clamp rather than
  // wrap.
  m.clock.now = -1e12;
  TimeCheck();
  EXPECT_EQ(DoorSession.SecondsLeft, std::numeric_limits<int32_t>::max());
}

TEST_F(TimeCheckTest, LimitPastMidnightStillExpires) {
  // The clock runs on past 86400 instead of starting again at 0.
  DoorSession.EndTime = 86400 + 30;
  m.clock.now = 86390.0;
  TimeCheck();
  EXPECT_EQ(DoorSession.SecondsLeft, 40);
  // A clock restarted at midnight would read 20 here and leave 86410 seconds instead of 10.
  m.clock.now = 86420.0;
  TimeCheck();
  EXPECT_EQ(DoorSession.SecondsLeft, 10);
  m.clock.now = 86430.2;
  EXPECT_EQ(m.RunUntilExit(TimeCheck), 0);
  EXPECT_NE(line.sent.find("Time Has EXPIRED"), std::string::npos);
}

TEST_F(TimeCheckTest, CarrierLostDuringTheExpiryWaitEndsTheDoorThere) {
  m.clock.now = 36000.0;
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit(TimeCheck), 0);
  // Nothing could reach the caller, and the sysop saw the carrier message.
  EXPECT_EQ(line.sent, "");
  // Both ends give exit code 0, so the text on the screen is what tells the carrier's end from the
  // time limit's.
  EXPECT_NE(RowWith("(**CARRIER DROPPED**)"), 0);
  EXPECT_EQ(RowWith("Time Has EXPIRED"), 0);
}

}  // namespace
}  // namespace door
