/*
 * Measures on the steady clock how long Idle sleeps and what cuts the sleep short, then counts how
 * often Present and PresentAtMostEvery reach an installed display. The Idle cases set a moment 30
 * seconds off, so a return within a second shows that something nearer ended the wait. Lower
 * bounds are exact; upper ones leave room for a busy host.
 */
#include "door/platform/machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "door/platform/wake_deadlines.h"
#include "testing/fake_machine.h"
#include "testing/pipe_keyboard.h"

namespace door::platform {
namespace {

using Steady = std::chrono::steady_clock;

// The sysop's keyboard on a descriptor and no line: nothing but a key, a
// signal or a moment wakes the wait.
class IdleTest : public ::testing::Test {
 protected:
  IdleTest() {
    // Both members are built before this body runs, so these calls replace whatever m has
    // installed.
    InstallKeyboard(&keyboard);
    InstallLine(nullptr);
  }

  // How long one Idle(seconds) slept, in seconds.
  static double Slept(double seconds) {
    const auto before = Steady::now();
    Idle(seconds);
    return std::chrono::duration<double>(Steady::now() - before).count();
  }

  door::testing::FakeMachine m;
  door::testing::PipeKeyboard keyboard;
};

TEST_F(IdleTest, SleepsUntilTheEarliestMomentAndNoLonger) {
  // Declared first, the far moment would hold the wait for 30 seconds if Idle took the first one
  // instead of the smallest.
  const WakeDeadline later([] { return 30.0; });
  const WakeDeadline sooner([] { return 0.05; });
  const double slept = Slept(kNoDeadline);
  EXPECT_GE(slept, 0.05);
  EXPECT_LT(slept, 1.0);
}

TEST_F(IdleTest, ACallersBoundOrAKeyEndsItSooner) {
  const WakeDeadline later([] { return 30.0; });
  EXPECT_GE(Slept(0.03), 0.03);
  EXPECT_LT(Slept(0.03), 1.0);
  keyboard.Press("k");
  EXPECT_LT(Slept(kNoDeadline), 1.0);
}

TEST_F(IdleTest, ADescriptorOfTheCallersEndsItToo) {
  const WakeDeadline later([] { return 30.0; });
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const auto before = Steady::now();
  Idle(0.03, fds[0]);
  EXPECT_GE(std::chrono::duration<double>(Steady::now() - before).count(), 0.03)
      << "nothing to read yet";
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  const auto woken = Steady::now();
  // The byte is still unread in the pipe, so the descriptor is readable from the start.
  Idle(kNoDeadline, fds[0]);
  EXPECT_LT(std::chrono::duration<double>(Steady::now() - woken).count(), 10.0);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(IdleTest, ALineThatCannotWakeTheWaitIsLookedAtEveryTenth) {
  InstallLine(&m.line);  // in memory: no descriptor
  const WakeDeadline later([] { return 30.0; });
  const double slept = Slept(kNoDeadline);
  EXPECT_GE(slept, kLookEverySeconds);
  EXPECT_LT(slept, 1.0);
}

// A display that counts its drawings.
class CountingDisplay : public Display {
 public:
  void Present(const codec::Frame&) override { ++drawings; }
  int drawings = 0;
};

TEST(PresentTest, AtMostEveryDrawsOnceInItsSpanAndPresentAlwaysDraws) {
  testing::FakeMachine m;
  CountingDisplay display;
  InstallDisplay(&display);
  PresentAtMostEvery(3600);
  EXPECT_EQ(display.drawings, 1) << "nothing drawn yet: the first draws";
  PresentAtMostEvery(3600);
  PresentAtMostEvery(3600);
  EXPECT_EQ(display.drawings, 1) << "within the hour nothing more";
  Present();
  EXPECT_EQ(display.drawings, 2) << "the plain one draws whatever came before";
  PresentAtMostEvery(3600);
  EXPECT_EQ(display.drawings, 2) << "and starts the span again";
  // No elapsed time is less than zero, so a span of 0 draws at once.
  PresentAtMostEvery(0);
  EXPECT_EQ(display.drawings, 3);
  // The machine was handed a bare pointer to a local, so the display is taken out before it goes.
  InstallDisplay(nullptr);
}

}  // namespace
}  // namespace door::platform
