/*
 * Runs DoorShutdown on a fake machine and checks that it closes the line only when PortState is
 * exactly OPEN, yet exits with 0 either way.
 */
#include "door/session/door_shutdown.h"

#include <gtest/gtest.h>

#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/counting_line.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

class DoorShutdownTest : public ::testing::Test {
 protected:
  // Runs after both members are built, so this line is the one installed last.
  DoorShutdownTest() { platform::InstallLine(&line); }

  testing::FakeMachine m;
  testing::CountingLine line;
};

TEST_F(DoorShutdownTest, ShutdownClosesOnlyAPortStateOfExactlyOpen) {
  struct Case {
    const char* state;
    bool closes;
  };
  for (Case c : {Case{"OPEN", true}, Case{"open", false}, Case{"OPEN ", false}, Case{"", false}}) {
    SCOPED_TRACE(c.state);
    // All cases share one line, so the close in the OPEN case would otherwise carry over.
    line.closed = false;
    // Shown first, so that a hidden cursor afterwards is the shutdown's doing.
    platform::Screen().ShowCursor(true);
    DoorSession.PortState = c.state;
    EXPECT_EQ(m.RunUntilExit(DoorShutdown), 0);
    EXPECT_EQ(line.closed, c.closes);
    EXPECT_FALSE(platform::Screen().CursorVisible());
    EXPECT_EQ(DoorSession.PortState, c.state);  // left as it was
  }
  EXPECT_EQ(line.sent, "");
}

TEST_F(DoorShutdownTest, ShutdownBeforeStartClosesNothing) {
  EXPECT_EQ(m.RunUntilExit(DoorShutdown), 0);
  EXPECT_EQ(line.calls, 0);
}

}  // namespace
}  // namespace door
