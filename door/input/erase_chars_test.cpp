/*
 * Checks what EraseChars leaves on the local screen, the caller's line and the console device. The
 * fixture sets up a remote caller with direct video on before each test, and a test that needs
 * another route changes DoorSession before it erases.
 */
#include "door/input/erase_chars.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

class EraseCharsTest : public ::testing::Test {
 protected:
  EraseCharsTest() {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }

  testing::FakeMachine m;
};

TEST_F(EraseCharsTest, EraseOfZeroOrLessOutputsNothing) {
  m.screen().Write("abc");
  // A copy, so that later drawing on the screen cannot change what it is compared with.
  const codec::Frame before = m.screen().frame();
  for (int16_t count : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    EraseChars(count);
    EXPECT_EQ(m.line.sent, "") << count;
    EXPECT_TRUE(m.screen().frame() == before) << count;
  }
  DoorSession.DirectVideo = 0;
  EraseChars(-3);
  EXPECT_EQ(m.console.written, "");
}

TEST_F(EraseCharsTest, EraseThreeInDirectVideoRubsOutThreeColumns) {
  m.screen().Write("abcdef");
  EraseChars(3);
  EXPECT_EQ(m.line.sent, "\b \b\b \b\b \b");
  // Six letters leave the cursor in column 7; three steps left bring it to 4, where the d stood.
  EXPECT_EQ(m.screen().Col(), 4);
  EXPECT_EQ(testing::ScreenRow(1), "abc");
  EXPECT_EQ(m.console.written, "");
}

TEST_F(EraseCharsTest, EraseOnTheConsoleDeviceGoesToBothSides) {
  DoorSession.DirectVideo = 0;
  EraseChars(2);
  EXPECT_EQ(m.console.written, "\b \b\b \b");
  EXPECT_EQ(m.line.sent, "\b \b\b \b");
}

TEST_F(EraseCharsTest, EraseInColumnOneStaysThereLikeTheCallersTerminal) {
  m.screen().Write("xy");
  m.screen().Locate(1, 1);
  EraseChars(2);
  EXPECT_EQ(m.screen().Row(), 1);
  EXPECT_EQ(m.screen().Col(), 1);
  // Both passes blank column 1, so the y in column 2 survives.
  EXPECT_EQ(testing::ScreenRow(1), " y");
  EXPECT_EQ(m.line.sent, "\b \b\b \b");
}

TEST_F(EraseCharsTest, EraseInTheSysopsOwnSessionSendsNothing) {
  DoorSession.LocalOnly = -1;
  m.screen().Write("ab");
  EraseChars(1);
  EXPECT_EQ(testing::ScreenRow(1), "a");
  EXPECT_EQ(m.line.sent, "");
}

}  // namespace
}  // namespace door
