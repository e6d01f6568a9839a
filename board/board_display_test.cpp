/*
 * Compares the exact bytes a remote caller receives for a board line, then the cells of a separate
 * screen. The fixture puts a fake machine behind the door with ANSI on, so what is sent lands in a
 * string the tests can read.
 */
#include "board/board_display.h"

#include <gtest/gtest.h>

#include <string>

#include "door/codec/coded_text.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace board {
namespace {

using door::DoorSession;
using door::codec::CodedColor;

class BoardDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    door::testing::GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }
  door::testing::FakeMachine m;
};

// Two characters centred in 79 columns get (79 - 2) / 2 = 38 blanks in front; codes and escape
// sequences do not count towards the width.
TEST_F(BoardDisplayTest, TheCallerGetsTheLineCentredInItsColoursAndItsEnd) {
  struct Case {
    const char* what;
    std::string line;
    std::string sent;
  } cases[] = {
      {"plain", "hi", std::string(38, ' ') + "hi\r\n"},
      {"a colour on black goes on", CodedColor('1') + "hi",
       std::string(38, ' ') + "\x1b[0;1;36;40mhi\r\n"},
      {"a background ends with the line", CodedColor('4') + "hi",
       std::string(38, ' ') + "\x1b[0;1;37;44mhi\x1b[0m\r\n"},
      {"an escape sequence a writer left goes", "a\x1b[2Jb", std::string(38, ' ') + "ab\r\n"},
      {"a code at the end colours nothing", "hi\x03", std::string(38, ' ') + "hi\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake line gathers bytes across calls, so each case starts from none.
    m.line.sent.clear();
    ShowBoardLine(door::Sinks::Door(), c.line);
    EXPECT_EQ(m.line.sent, c.sent);
  }
}

TEST_F(BoardDisplayTest, OnAScreenOfItsOwnTheLineGetsNothing) {
  door::codec::LocalScreen own;
  door::AnsiState ansi;
  ShowBoardLine(door::Sinks::ScreenOnly(own, ansi, true), CodedColor('4') + "hi");
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(own.RowText(1).substr(38, 2), "hi");
  // Column 39, counted from 1, is the first after 38 blanks; blue is 44 in ANSI but 1 here.
  EXPECT_EQ(own.frame().at(1, 39).back, 1);
  EXPECT_EQ(own.Row(), 2);
  EXPECT_EQ(own.Back(), 0);
  EXPECT_EQ(door::platform::Screen().RowText(1), std::string(80, ' '));
}

}  // namespace
}  // namespace board
