/*
 * Tests the order in which CarrierCheck decides: suspended watch first, then the hang-up signal,
 * then local mode, and only then the line's carrier. The fake line counts how often it is asked,
 * which shows where a check stopped. Checks that may end the door run inside RunUntilExit, which
 * gives the exit code, or nullopt when the code simply returned.
 */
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
#include "testing/remote_caller.h"
#include "testing/signals.h"
#include "testing/trapped_errors.h"
#include "testing/watched_line.h"

namespace door {
namespace {

using platform::Screen;

class WatchTest : public ::testing::Test, protected testing::WatchedRemote {
 protected:
  // The error codes the handler received, in order, once a test has passed this to TrapAndResume.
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
  // Local mode is settled before the line is asked, so the dropped carrier goes unnoticed with or
  // without trapping.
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
  // The carrier was down all along; the first check after the watch resumes finds it and ends the
  // door.
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
}

TEST_F(WatchTest, TrappedCarrierLossGoesToTheHandlerAndResumes) {
  testing::TrapAndResume(codes);
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { EXPECT_EQ(CarrierCheck(DoorSession.TrapErrors), 0); }),
            std::nullopt);
  EXPECT_EQ(codes, std::vector<int>{255});
  EXPECT_EQ(LastError(), 255);
  EXPECT_EQ(testing::ScreenRow(2), "");  // nothing printed
  EXPECT_FALSE(line.closed);
}

TEST_F(WatchTest, TrapWithoutHandlerEndsTheDoor) {
  // Trapping is on but no handler is installed, so RaiseError does not resume and the check falls
  // through to the notice and the shutdown.
  DoorSession.TrapErrors = -1;
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(-1); }), 0);
  EXPECT_EQ(testing::ScreenRow(2).find("(**CARRIER DROPPED**)"), 29u);
}

TEST_F(WatchTest, DroppedCarrierTellsTheSysopOnlyAndEndsTheDoor) {
  // An unusual colour beforehand, so that 12 on 0 in the notice and 7 on 0 afterwards can only
  // come from CarrierCheck.
  Screen().SetColor(3, 4);
  line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { CarrierCheck(0); }), 0);
  const std::string row = Screen().RowText(2);
  // The notice has 21 characters: centred in 80 columns it gets 29 blanks before it and 30 after,
  // and so fills columns 30 to 50.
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
  // The signal is looked at before LocalOnly, so it ends even a session that has no carrier to
  // lose.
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
  // The suspended watch is the very first test, ahead of the signal, so the check still gives -1.
  SuspendCarrierWatch();
  testing::RaiseHangupSignal();
  EXPECT_EQ(CarrierCheck(0), -1);
}

TEST_F(WatchTest, HangupSignalIsTrappable) {
  testing::TrapAndResume(codes);
  DoorSession.LocalOnly = -1;
  testing::RaiseHangupSignal();
  EXPECT_EQ(CarrierCheck(-1), 0);
  // The handler gets the same code, 255, as for a lost carrier; it cannot tell the two apart by
  // the code.
  EXPECT_EQ(codes, std::vector<int>{255});
}

TEST(ReadModemStatus, IsTheDriversAnswer) {
  testing::FakeMachine m;
  testing::CountingLine line;
  platform::InstallLine(&line);
  // Bits 7, 5 and 4 set: DCD, DSR and CTS. The value must come back as 176, not turned negative by
  // its high bit.
  line.status = 0xB0;
  EXPECT_EQ(ReadModemStatus(), 0xB0);
  line.status = 0;
  EXPECT_EQ(ReadModemStatus(), 0);
}

}  // namespace
}  // namespace door
