/*
 * Checks the carrier watch, the time limit, a stalled output line and the small helpers around
 * them, with fake time and a serial line that records what is asked of it. Each test sets the
 * global session, the clock and the line, then makes one call, often inside RunUntilExit, which
 * gives the exit code if the door ended and nothing if the call returned. What both sides saw is
 * read from the local screen and from the bytes sent. With trapping on, the outcome also depends
 * on whether a handler is installed.
 */
#include "door/link/watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "door/link/idle_limit.h"
#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/fake_machine.h"
#include "testing/globals.h"
#include "testing/signals.h"

namespace door {
namespace {

using platform::Screen;

// The row of the local screen that holds `text`, or 0.
int RowWith(const std::string& text) {
  // Rows count from 1, which leaves 0 free to mean that no row holds the text.
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (Screen().RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// A memory line that counts carrier questions and logs DTR changes with the
// clock reading at each.
class WatchedLine : public testing::MemoryLine {
 public:
  // Only a reference to the clock is kept, so the clock must outlive the line.
  explicit WatchedLine(testing::FakeClock& clock) : clock_(clock) {}
  bool CarrierLost() override {
    // The count lets a test show that the line was not even asked, which the result alone cannot
    // tell.
    ++carrier_questions;
    return MemoryLine::CarrierLost();
  }
  void SetDtr(int on) override {
    // The change is logged before the carrier falls, so the drop that ends the door is in the log.
    // Raising DTR again does not bring the carrier back.
    dtr_log.emplace_back(on, clock_.now);
    if (on == 0 && drop_carrier_with_dtr) carrier = false;
    MemoryLine::SetDtr(on);
  }

  int carrier_questions = 0;
  bool drop_carrier_with_dtr = false;
  std::vector<std::pair<int, double>> dtr_log;

 private:
  testing::FakeClock& clock_;
};

class WatchTest : public ::testing::Test {
 protected:
  // The line's initialiser uses the machine's clock, so m must stay declared before line.
  WatchTest() : line(m.clock) {
    // This line takes the place of the machine's own, so the tests look at line.sent and not at
    // m.line.sent.
    platform::InstallSerial(&line);
    int16_t irq = 0;
    line.OpenPort(1, irq, 8, 0, 38400, 0, 0);
    line.SetCarrierMode(1);
    DoorSession.LocalOnly = 0;
    // With the port marked open, the door's end closes the line, which several tests check through
    // line.closed.
    DoorSession.PortState = "OPEN";
    DoorSession.BaudRate = 38400;
    DoorSession.DirectVideo = -1;
  }

  // Installs a handler that resumes the door and notes each code.
  void TrapAndResume() {
    // The switch and the handler are both needed: with the switch alone the error is not taken and
    // the door ends. The handler returns, which counts as resuming, and it holds this, so it is
    // good only while the fixture lives.
    DoorSession.TrapErrors = -1;
    SetErrorHandler([this](int code) { codes.push_back(code); });
  }

  testing::FakeMachine m;
  WatchedLine line;
  std::vector<int> codes;
};

// --- CarrierCheck -----------------------------------------------------------

TEST_F(WatchTest, CarrierPresentLetsTheDoorGoOn) {
  // -1 means go on, 0 means that a handler took the loss; an untrapped loss does not return.
  EXPECT_EQ(CarrierCheck(0), -1);
  EXPECT_EQ(line.carrier_questions, 1);
}

TEST_F(WatchTest, LocalModeNeverAsksTheDriver) {
  DoorSession.LocalOnly = -1;
  // The carrier is down on purpose: had the line been asked, the first call would have ended the
  // door.
  line.carrier = false;
  EXPECT_EQ(CarrierCheck(0), -1);
  EXPECT_EQ(CarrierCheck(-1), -1);
  EXPECT_EQ(line.carrier_questions, 0);
}

TEST_F(WatchTest, SuspendedWatchIgnoresADroppedCarrierAndSendsRegardless) {
  line.carrier = false;
  // Suspending switches the line's own carrier mode off along with the session's flag; the flag
  // makes the check return before it looks at a signal or the line.
  SuspendCarrierWatch();
  EXPECT_EQ(DoorSession.CarrierWatchOff, -1);
  EXPECT_EQ(line.carrier_mode, 0);
  EXPECT_EQ(CarrierCheck(0), -1);
  EXPECT_EQ(line.carrier_questions, 0);

  ResumeCarrierWatch();
  EXPECT_EQ(DoorSession.CarrierWatchOff, 0);
  EXPECT_EQ(line.carrier_mode, 1);
  // The carrier was down all the while, so the first check after resuming ends the door.
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
}

TEST_F(WatchTest, TrappedCarrierLossGoesToTheHandlerAndResumes) {
  TrapAndResume();
  line.carrier = false;
  // The handler resumed, so the check returns 0 and neither prints nor shuts down.
  EXPECT_EQ(m.RunUntilExit([] { EXPECT_EQ(CarrierCheck(DoorSession.TrapErrors), 0); }),
            std::nullopt);
  EXPECT_EQ(codes, std::vector<int>{255});
  EXPECT_EQ(LastError(), 255);
  EXPECT_EQ(testing::ScreenRow(2), "");  // nothing printed
  EXPECT_FALSE(line.closed);
}

TEST_F(WatchTest, TrapWithoutHandlerEndsTheDoor) {
  DoorSession.TrapErrors = -1;
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(-1); }), 0);
  // The message is 21 characters wide and (80 - 21) / 2 is 29 blanks. It stands on row 2 because a
  // new line comes first.
  EXPECT_EQ(testing::ScreenRow(2).find("(**CARRIER DROPPED**)"), 29u);
}

TEST_F(WatchTest, DroppedCarrierTellsTheSysopOnlyAndEndsTheDoor) {
  // An odd colour to start from shows that the message and the exit both set their own.
  Screen().SetColor(3, 4);
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
  const std::string row = Screen().RowText(2);
  EXPECT_EQ(row, std::string(29, ' ') + "(**CARRIER DROPPED**)" + std::string(30, ' '));
  EXPECT_EQ(Screen().frame().at(2, 30).fore, 12);
  EXPECT_EQ(Screen().frame().at(2, 30).back, 0);
  EXPECT_EQ(Screen().frame().at(2, 50).fore, 12);
  EXPECT_EQ(testing::ScreenRow(1), "");
  EXPECT_EQ(Screen().Row(), 3);  // the line was ended
  EXPECT_EQ(Screen().Fore(), 7);
  EXPECT_EQ(Screen().Back(), 0);
  EXPECT_FALSE(Screen().CursorVisible());
  // The message goes straight to the local screen, not through the output that also sends.
  EXPECT_EQ(line.sent, "");
  EXPECT_TRUE(line.closed);
}

TEST_F(WatchTest, HangupSignalCountsAsCarrierLostEvenLocally) {
  DoorSession.LocalOnly = -1;
  DoorSession.PortState = "";
  // The signal is looked at before the local-only test, so it ends a session that has no carrier
  // to lose.
  testing::RaiseHangupSignal();
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
  EXPECT_EQ(testing::ScreenRow(2).find("(**CARRIER DROPPED**)"), 29u);
  EXPECT_FALSE(line.closed);
}

TEST_F(WatchTest, HangupSignalWithCarrierStillUpEndsARemoteDoor) {
  // The carrier stays up, so the signal alone must account for the end.
  testing::RaiseHangupSignal();
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
  EXPECT_TRUE(line.closed);
}

TEST_F(WatchTest, HangupSignalIsIgnoredWhileTheWatchIsSuspended) {
  // The suspended watch is tested first of all and so holds off even a signal.
  SuspendCarrierWatch();
  testing::RaiseHangupSignal();
  EXPECT_EQ(CarrierCheck(0), -1);
}

TEST_F(WatchTest, HangupSignalIsTrappable) {
  TrapAndResume();
  DoorSession.LocalOnly = -1;
  testing::RaiseHangupSignal();
  EXPECT_EQ(CarrierCheck(-1), 0);
  // A signal reports the same code as a lost carrier; a handler cannot tell the two apart by it.
  EXPECT_EQ(codes, std::vector<int>{255});
}

// --- TimeCheck --------------------------------------------------------------

class TimeCheckTest : public WatchTest {
 protected:
  TimeCheckTest() {
    // With ANSI on, the colour codes in the expiry message reach the caller as escape sequences.
    DoorSession.AnsiOn = -1;
    DoorSession.StatusLineOn = -1;
    DoorSession.EndTime = 36000;
    // Something on the status row for the expiry to blank.
    Screen().Locate(25, 1);
    // Written while the text area still covers row 25. The area is then cut to 24 rows and the
    // cursor sent home, so that expiry output starts from row 1.
    Screen().Write("JOHN SMITH");
    Screen().SetTextArea(1, 24);
    Screen().Locate(1, 1);
  }
};

TEST_F(TimeCheckTest, ExpiryTellsBothSidesWaitsTwoSecondsAndEnds) {
  m.clock.now = 36000.0;  // reaching EndTime is enough
  m.keyboard.Push("x");
  EXPECT_EQ(m.RunUntilExit(TimeCheck), 0);
  // Two line ends, the message in blinking light red, the reset made from colour code 0, and two
  // line ends more. The first two put the text on row 3 of the sysop's screen.
  EXPECT_EQ(line.sent,
            "\r\n\r\n"
            "\x1b[0;1;5;31;40mTime Has EXPIRED\x1b[0m"
            "\r\n\r\n");
  EXPECT_EQ(testing::ScreenRow(3), "Time Has EXPIRED");
  EXPECT_GE(m.clock.now, 36002.0);
  EXPECT_LT(m.clock.now, 36002.2);
  // The status row is blanked after the wait, just before the shutdown.
  EXPECT_EQ(Screen().RowText(25), std::string(80, ' '));
  EXPECT_EQ(Screen().frame().at(25, 1).fore, 7);
  EXPECT_EQ(Screen().TextBottom(), 25);
  EXPECT_TRUE(m.keyboard.Empty());  // the wait swallowed the key
  EXPECT_TRUE(line.closed);
}

// --- A line that takes no output ------------------------------------------

TEST_F(TimeCheckTest, AStalledLineWaitsOnWithinTheLimits) {
  // The idle limit is global, so each test that sets it puts it back at its end.
  SetIdleLimitForTest(300);
  m.clock.now = 35990.0;
  EXPECT_TRUE(LineStalled(0.0));
  // Ten seconds of the call are left, and 299 is one short of the idle limit: neither limit has
  // passed.
  EXPECT_TRUE(LineStalled(299.0));
  EXPECT_EQ(line.sent, "");
  testing::ResetGlobal("idle limit");
}

TEST_F(TimeCheckTest, AStalledLineMeetsTheTimeLimitAsAPromptDoes) {
  SetIdleLimitForTest(300);
  m.clock.now = 36000.0;
  // One stalled second is far below the idle limit, so only the time limit can end the door here.
  EXPECT_EQ(m.RunUntilExit([] { (void)LineStalled(1.0); }), 0);
  EXPECT_NE(RowWith("Time Has EXPIRED"), 0);
  EXPECT_TRUE(line.closed);
  testing::ResetGlobal("idle limit");
}

TEST_F(TimeCheckTest, AStalledLineMeetsTheIdleLimitAsAPromptDoes) {
  SetIdleLimitForTest(5);
  // A thousand seconds before the end time, so only the idle limit applies. A stall of exactly 5
  // seconds is enough to reach it.
  m.clock.now = 35000.0;
  EXPECT_EQ(m.RunUntilExit([] { (void)LineStalled(5.0); }), 0);
  EXPECT_NE(RowWith("Idle time limit reached; returning you to the BBS."), 0);
  EXPECT_EQ(RowWith("Time Has EXPIRED"), 0);
  // No limit: the wait goes on however long the line takes nothing.
  SetIdleLimitForTest(0);
  // 0 switches the idle limit off. The answer is true only because the mark set by the ending
  // above was cleared as that ending unwound; while it is set, the answer is false.
  EXPECT_TRUE(LineStalled(100000.0));
  testing::ResetGlobal("idle limit");
}

TEST_F(TimeCheckTest, AStalledLineGivesAHostThatTrapsItsOutputUpInstead) {
  SetIdleLimitForTest(300);
  DoorSession.TrapErrors = -1;
  m.clock.now = 36000.0;
  // A host that traps gets false back at once, before any message or error is raised; its next
  // time check does the reporting. No handler is needed for that.
  EXPECT_EQ(m.RunUntilExit([] { EXPECT_FALSE(LineStalled(1.0)); }), std::nullopt);
  EXPECT_EQ(RowWith("Time Has EXPIRED"), 0);
  DoorSession.TrapErrors = 0;
  testing::ResetGlobal("idle limit");
}

TEST_F(TimeCheckTest, BeforeEndTimeNothingHappens) {
  m.clock.now = 35999.9;
  EXPECT_EQ(m.RunUntilExit(TimeCheck), std::nullopt);
  EXPECT_EQ(line.sent, "");
  // So 0 seconds left does not mean expired: the limit is compared with the unrounded clock.
  EXPECT_EQ(DoorSession.SecondsLeft, 0);  // 0.1 rounds to 0
}

TEST_F(TimeCheckTest, TrappedExpiryGoesToTheHandlerEveryTime) {
  TrapAndResume();
  m.clock.now = 36010.4;
  // The handler resumes and the seconds are worked out afterwards: 36000 - 36010.4 is -10.4, kept
  // as -10. The sign shows how far past the limit the door is.
  EXPECT_EQ(m.RunUntilExit(TimeCheck), std::nullopt);
  EXPECT_EQ(DoorSession.SecondsLeft, -10);
  EXPECT_EQ(m.RunUntilExit(TimeCheck), std::nullopt);
  // Nothing remembers that the expiry was reported, so each check past the limit raises it again.
  EXPECT_EQ(codes, (std::vector<int>{254, 254}));
  EXPECT_EQ(LastError(), 254);
  EXPECT_EQ(line.sent, "");
}

TEST_F(TimeCheckTest, TrapWithoutHandlerShowsTheExpiry) {
  DoorSession.TrapErrors = -1;
  m.clock.now = 36001.0;
  // Trapping without a handler falls through to the ordinary ending.
  EXPECT_EQ(m.RunUntilExit(TimeCheck), 0);
  EXPECT_NE(line.sent.find("Time Has EXPIRED"), std::string::npos);
}

TEST_F(TimeCheckTest, SecondsLeftRoundsHalvesToEven) {
  struct Case {
    double now;
    int32_t left;
  };
  DoorSession.EndTime = 36100;
  // 36100 - 36000.5 is 99.5 and goes up to 100, while 98.5 goes down to 98: both to the even side.
  // Every reading lies before the end time, so no case expires.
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
  // The difference is taken in double, about 1.002e12, and held to the largest 32-bit value
  // instead of wrapping.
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
  // Twenty seconds past midnight: 86430 - 86420 leaves 10. A clock that started again at 0 would
  // show more than a day left.
  m.clock.now = 86420.0;
  TimeCheck();
  EXPECT_EQ(DoorSession.SecondsLeft, 10);
  m.clock.now = 86430.2;
  EXPECT_EQ(m.RunUntilExit(TimeCheck), 0);
  EXPECT_NE(line.sent.find("Time Has EXPIRED"), std::string::npos);
}

TEST_F(TimeCheckTest, CarrierLostDuringTheExpiryWaitEndsTheDoorThere) {
  m.clock.now = 36000.0;
  // The carrier is down before the check starts, so the door ends before the time message is
  // drawn, and the two-second wait is not reached.
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit(TimeCheck), 0);
  // Nothing could reach the caller, and the sysop saw the carrier message.
  EXPECT_EQ(line.sent, "");
  EXPECT_NE(RowWith("(**CARRIER DROPPED**)"), 0);
  EXPECT_EQ(RowWith("Time Has EXPIRED"), 0);
}

// --- WaitSeconds ------------------------------------------------------------

TEST_F(WatchTest, WaitSecondsCountsFromTheRoundedClock) {
  struct Case {
    double start;
    int16_t seconds;
    double end;
  };
  // The start is rounded to a whole second, halves to even, before the seconds are added: 36000.5
  // counts as 36000 and 36001.5 as 36002, so a wait of one second takes 0.5 in one case and 1.5 in
  // the other.
  for (Case c : {Case{36000.4, 2, 36002.0}, Case{36000.6, 2, 36003.0}, Case{36000.5, 1, 36001.0},
                 Case{36001.5, 1, 36003.0}, Case{36000.6, 0, 36001.0}}) {
    SCOPED_TRACE(c.start);
    m.clock.now = c.start;
    WaitSeconds(c.seconds);
    EXPECT_GE(m.clock.now, c.end);
    EXPECT_LT(m.clock.now, c.end + 0.1);
  }
}

TEST_F(WatchTest, WaitSecondsSleepsBetweenPasses) {
  m.clock.now = 36000.0;
  WaitSeconds(2);
  // Naps of a tenth of a second: about twenty, not thousands of passes.
  EXPECT_GE(m.clock.sleeps, 20);
  // Each pass naps a tenth at most; the sums of 0.1 may stop just short of the end and need one
  // more.
  EXPECT_LE(m.clock.sleeps, 21);
}

TEST_F(WatchTest, WaitSecondsMakesOnePassWhenAlreadyDue) {
  for (int16_t seconds : {int16_t{0}, int16_t{-5}}) {
    // 36000 + 0 and 36000 - 5 both lie behind the clock, but the time is compared only after the
    // carrier check and the key poll.
    m.clock.now = 36000.4;
    m.clock.sleeps = 0;
    m.keyboard.Push("a");
    WaitSeconds(seconds);
    EXPECT_EQ(m.clock.sleeps, 0);
    EXPECT_TRUE(m.keyboard.Empty());  // the one pass polled a key
  }
}

TEST_F(WatchTest, WaitSecondsThrowsAwayKeysFromBothSides) {
  m.keyboard.Push("a");
  // An extended key is two bytes, the first of them zero, so the length must be given.
  m.keyboard.Push(std::string("\0\x3b", 2));  // F1
  m.keyboard.Push("b");
  line.Type("xyz");
  // A second of short naps makes about ten passes, each with one key poll, enough for the six keys
  // queued.
  WaitSeconds(1);
  EXPECT_TRUE(m.keyboard.Empty());
  EXPECT_TRUE(line.input.empty());
  EXPECT_EQ(line.sent, "");
}

TEST_F(WatchTest, WaitSecondsStopsAtOnceOnATrappedCarrierLoss) {
  TrapAndResume();
  line.carrier = false;
  // The check returns 0 after the handler resumes, and the wait takes that as its cue to stop;
  // going on would raise the error at every pass.
  WaitSeconds(5);
  EXPECT_EQ(m.clock.sleeps, 0);
  EXPECT_EQ(codes, std::vector<int>{255});
}

TEST_F(WatchTest, WaitSecondsEndsTheDoorWhenCarrierDrops) {
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { WaitSeconds(5); }), 0);
  EXPECT_LT(m.clock.now, 36000.2);
}

// --- NewLines, ClearStatusLine, HangUp ---------------------------------------

TEST_F(WatchTest, NewLinesEndsTheLineAtLeastOnce) {
  struct Case {
    int16_t count;
    std::string sent;
  };
  for (const Case& c : {Case{0, "\r\n"}, Case{-3, "\r\n"}, Case{1, "\r\n"}, Case{2, "\r\n\r\n"},
                        Case{5, "\r\n\r\n\r\n\r\n\r\n"}}) {
    SCOPED_TRACE(c.count);
    // Both the sent bytes and the cursor start afresh in each case, since the two checks count
    // from there.
    line.sent.clear();
    Screen().Locate(1, 1);
    NewLines(c.count);
    EXPECT_EQ(line.sent, c.sent);
    // Each line end is two bytes, so half the bytes sent is the number of rows moved down.
    EXPECT_EQ(Screen().Row(), 1 + static_cast<int>(c.sent.size() / 2));
  }
}

TEST_F(WatchTest, ClearStatusLineBlanksRow25WithoutScrolling) {
  Screen().Write("top row");
  Screen().Locate(25, 1);
  Screen().SetColor(14, 1);
  Screen().Write("JOHN SMITH \xb3 38400 Baud");
  // The text area stops at row 24, as under a live status line; the call must lift it before it
  // can write on row 25.
  Screen().SetTextArea(1, 24);
  Screen().SetColor(4, 2);
  Screen().Locate(12, 34);
  ClearStatusLine();
  EXPECT_EQ(Screen().RowText(25), std::string(80, ' '));
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(Screen().frame().at(25, col).fore, 7) << col;
    EXPECT_EQ(Screen().frame().at(25, col).back, 0) << col;
  }
  // Writing 80 blanks fills the last cell of the screen; a scroll there would have carried this
  // row away.
  EXPECT_EQ(testing::ScreenRow(1), "top row");
  EXPECT_EQ(Screen().Row(), 12);
  EXPECT_EQ(Screen().Col(), 34);
  EXPECT_EQ(Screen().TextTop(), 1);
  EXPECT_EQ(Screen().TextBottom(), 25);  // left lifted on the way out
  EXPECT_EQ(Screen().Fore(), 7);
  EXPECT_EQ(line.sent, "");
}

TEST_F(WatchTest, HangUpTogglesDtrWithASecondBetween) {
  // Each wait in the hang-up checks the carrier, so the watch is suspended, as it must be for the
  // whole sequence to run.
  SuspendCarrierWatch();
  m.clock.now = 36000.0;
  HangUp();
  ASSERT_EQ(line.dtr_log.size(), 4u);
  const int expected[] = {0, 1, 0, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(line.dtr_log[i].first, expected[i]) << i;
  for (size_t i = 1; i < 4; ++i) {
    const double gap = line.dtr_log[i].second - line.dtr_log[i - 1].second;
    // Waits count from the rounded clock, so a nominal second may be half a second shorter or
    // longer.
    EXPECT_GE(gap, 0.5) << i;
    EXPECT_LE(gap, 1.5) << i;
  }
  EXPECT_TRUE(line.dtr);
}

TEST_F(WatchTest, HangUpWithoutSuspendingEndsTheDoorWhenTheCarrierGoes) {
  line.drop_carrier_with_dtr = true;
  // The first DTR drop takes the carrier with it, and the wait after it treats that as a lost
  // caller.
  EXPECT_EQ(m.RunUntilExit(HangUp), 0);
  ASSERT_EQ(line.dtr_log.size(), 1u);  // ended in the first wait
  EXPECT_NE(RowWith("(**CARRIER DROPPED**)"), 0);
}

TEST_F(WatchTest, HangUpAfterSuspendingRunsToTheEnd) {
  line.drop_carrier_with_dtr = true;
  SuspendCarrierWatch();
  // With the watch off the same drop goes unnoticed, and all four DTR changes are made.
  EXPECT_EQ(m.RunUntilExit(HangUp), std::nullopt);
  EXPECT_EQ(line.dtr_log.size(), 4u);
}

}  // namespace
}  // namespace door
