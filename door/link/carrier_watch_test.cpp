#include "door/link/carrier_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/counting_line.h"
#include "testing/fake_machine.h"
#include "testing/signals.h"

namespace door {
namespace {

using platform::Screen;

// The row of the local screen that holds `text`, or 0.
int RowWith(const std::string& text) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (Screen().RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// A memory line that counts carrier questions and logs DTR changes with the
// clock reading at each.
class WatchedLine : public testing::MemoryLine {
 public:
  explicit WatchedLine(testing::FakeClock& clock) : clock_(clock) {}
  bool CarrierLost() override {
    ++carrier_questions;
    return MemoryLine::CarrierLost();
  }
  void SetDtr(int on) override {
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
  WatchTest() : line(m.clock) {
    platform::InstallSerial(&line);
    int16_t irq = 0;
    line.OpenPort(1, irq, 8, 0, 38400, 0, 0);
    line.SetCarrierMode(1);
    DoorSession.LocalOnly = 0;
    DoorSession.PortState = "OPEN";
    DoorSession.BaudRate = 38400;
    DoorSession.DirectVideo = -1;
  }

  // Installs a handler that resumes the door and notes each code.
  void TrapAndResume() {
    DoorSession.TrapErrors = -1;
    SetErrorHandler([this](int code) { codes.push_back(code); });
  }

  testing::FakeMachine m;
  WatchedLine line;
  std::vector<int> codes;
};

// --- CarrierCheck -----------------------------------------------------------

TEST_F(WatchTest, CarrierPresentLetsTheDoorGoOn) {
  EXPECT_EQ(CarrierCheck(0), -1);
  EXPECT_EQ(line.carrier_questions, 1);
}

TEST_F(WatchTest, LocalModeNeverAsksTheDriver) {
  DoorSession.LocalOnly = -1;
  line.carrier = false;
  EXPECT_EQ(CarrierCheck(0), -1);
  EXPECT_EQ(CarrierCheck(-1), -1);
  EXPECT_EQ(line.carrier_questions, 0);
}

TEST_F(WatchTest, SuspendedWatchIgnoresADroppedCarrierAndSendsRegardless) {
  line.carrier = false;
  SuspendCarrierWatch();
  EXPECT_EQ(DoorSession.CarrierWatchOff, -1);
  EXPECT_EQ(line.carrier_mode, 0);
  EXPECT_EQ(CarrierCheck(0), -1);
  EXPECT_EQ(line.carrier_questions, 0);

  ResumeCarrierWatch();
  EXPECT_EQ(DoorSession.CarrierWatchOff, 0);
  EXPECT_EQ(line.carrier_mode, 1);
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
}

TEST_F(WatchTest, TrappedCarrierLossGoesToTheHandlerAndResumes) {
  TrapAndResume();
  line.carrier = false;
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
  EXPECT_EQ(testing::ScreenRow(2).find("(**CARRIER DROPPED**)"), 29u);
}

TEST_F(WatchTest, DroppedCarrierTellsTheSysopOnlyAndEndsTheDoor) {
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
  EXPECT_EQ(line.sent, "");
  EXPECT_TRUE(line.closed);
}

TEST_F(WatchTest, HangupSignalCountsAsCarrierLostEvenLocally) {
  DoorSession.LocalOnly = -1;
  DoorSession.PortState = "";
  testing::RaiseHangupSignal();
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
  EXPECT_EQ(testing::ScreenRow(2).find("(**CARRIER DROPPED**)"), 29u);
  EXPECT_FALSE(line.closed);
}

TEST_F(WatchTest, HangupSignalWithCarrierStillUpEndsARemoteDoor) {
  testing::RaiseHangupSignal();
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
  EXPECT_TRUE(line.closed);
}

TEST_F(WatchTest, HangupSignalIsIgnoredWhileTheWatchIsSuspended) {
  SuspendCarrierWatch();
  testing::RaiseHangupSignal();
  EXPECT_EQ(CarrierCheck(0), -1);
}

TEST_F(WatchTest, HangupSignalIsTrappable) {
  TrapAndResume();
  DoorSession.LocalOnly = -1;
  testing::RaiseHangupSignal();
  EXPECT_EQ(CarrierCheck(-1), 0);
  EXPECT_EQ(codes, std::vector<int>{255});
}

// --- WaitSeconds ------------------------------------------------------------

TEST_F(WatchTest, WaitSecondsCountsFromTheRoundedClock) {
  struct Case {
    double start;
    int16_t seconds;
    double end;
  };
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
  EXPECT_LE(m.clock.sleeps, 21);
}

TEST_F(WatchTest, WaitSecondsMakesOnePassWhenAlreadyDue) {
  for (int16_t seconds : {int16_t{0}, int16_t{-5}}) {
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
  m.keyboard.Push(std::string("\0\x3b", 2));  // F1
  m.keyboard.Push("b");
  line.Type("xyz");
  WaitSeconds(1);
  EXPECT_TRUE(m.keyboard.Empty());
  EXPECT_TRUE(line.input.empty());
  EXPECT_EQ(line.sent, "");
}

TEST_F(WatchTest, WaitSecondsStopsAtOnceOnATrappedCarrierLoss) {
  TrapAndResume();
  line.carrier = false;
  WaitSeconds(5);
  EXPECT_EQ(m.clock.sleeps, 0);
  EXPECT_EQ(codes, std::vector<int>{255});
}

TEST_F(WatchTest, WaitSecondsEndsTheDoorWhenCarrierDrops) {
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { WaitSeconds(5); }), 0);
  EXPECT_LT(m.clock.now, 36000.2);
}

// --- HangUp -----------------------------------------------------------------

TEST_F(WatchTest, HangUpTogglesDtrWithASecondBetween) {
  SuspendCarrierWatch();
  m.clock.now = 36000.0;
  HangUp();
  ASSERT_EQ(line.dtr_log.size(), 4u);
  const int expected[] = {0, 1, 0, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(line.dtr_log[i].first, expected[i]) << i;
  for (size_t i = 1; i < 4; ++i) {
    const double gap = line.dtr_log[i].second - line.dtr_log[i - 1].second;
    EXPECT_GE(gap, 0.5) << i;
    EXPECT_LE(gap, 1.5) << i;
  }
  EXPECT_TRUE(line.dtr);
}

TEST_F(WatchTest, HangUpWithoutSuspendingEndsTheDoorWhenTheCarrierGoes) {
  line.drop_carrier_with_dtr = true;
  EXPECT_EQ(m.RunUntilExit(HangUp), 0);
  ASSERT_EQ(line.dtr_log.size(), 1u);  // ended in the first wait
  EXPECT_NE(RowWith("(**CARRIER DROPPED**)"), 0);
}

TEST_F(WatchTest, HangUpAfterSuspendingRunsToTheEnd) {
  line.drop_carrier_with_dtr = true;
  SuspendCarrierWatch();
  EXPECT_EQ(m.RunUntilExit(HangUp), std::nullopt);
  EXPECT_EQ(line.dtr_log.size(), 4u);
}

TEST(ReadModemStatus, IsTheDriversAnswer) {
  testing::FakeMachine m;
  testing::CountingLine line;
  platform::InstallSerial(&line);
  line.status = 0xB0;
  EXPECT_EQ(ReadModemStatus(), 0xB0);
  line.status = 0;
  EXPECT_EQ(ReadModemStatus(), 0);
}

}  // namespace
}  // namespace door
