/*
 * Checks row 25 as the fake screen holds it after a draw: its text, the colours of its cells, and
 * the cursor, text area and colour left behind. The fixture sets the session fields that
 * DrawStatusLine reads, and each test changes a few and draws again. Most expected rows come from
 * adding up widths to 80 columns, with the fields on the left and the program name against the
 * right edge. The time function is tested against the drawn row itself, so the two cannot drift
 * apart unnoticed.
 */
#include "door/link/status_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "door/codec/rounding.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

using platform::Screen;

// Written out again because the separator in status_line.cpp is private to it. It is three columns
// wide, which the width sums below count on.
const std::string kBar = " \xb3 ";

class StatusLineTest : public ::testing::Test {
 protected:
  StatusLineTest() {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.StatusLineOn = -1;
    DoorSession.StatusFore = 14;
    DoorSession.StatusBack = 1;
    DoorSession.UserName = "JOHN SMITH";
    DoorSession.BaudRate = 14400;
    // One second short of 30 minutes, so the row shows 29: the division drops the rest. With these
    // values the fields take 10 + 3 + 10 + 3 + 7 + 3 = 36 columns.
    DoorSession.SecondsLeft = 1799;
    DoorSession.ProgramName = "Zindo v2.00b";
  }

  testing::FakeMachine m;
};

// The minutes the row shows for a limit `seconds_left` away, as a time
// check leaves SecondsLeft.
int MinutesShown(double seconds_left) {
  DoorSession.SecondsLeft = codec::ToInt32(seconds_left);
  DrawStatusLine();
  const std::string row = Screen().RowText(25);
  const size_t end = row.find(" Min.");
  // The search starts one before the blank of " Min.", so it finds the blank in front of the
  // digits. The row shows no minus sign, so -61 seconds reads as 1; a change still shows, since
  // the minutes 1, 0, -1 read as 1, 0, 1.
  const size_t start = row.rfind(' ', end - 1) + 1;
  return std::stoi(row.substr(start, end - start));
}

// Two cases traced: 3599.5 rounds to the even 3600 and shows 60 minutes, and 59 shows once the
// time is below 3599.5, hence 0.001 away. From 59.0 the row shows 0 all the way to -59, because
// minutes are cut toward zero, so the next change is at -60: 59 + 59.5 + 0.001 = 118.501.
TEST_F(StatusLineTest, TheNextMinuteShownIsJustPastTheHalfSecondThatRoundsDown) {
  struct Case {
    double left;
    double next;
  };
  for (const Case c :
       {Case{3600.0, 0.501}, Case{3599.5, 0.001}, Case{3599.4, 59.901}, Case{60.0, 0.501},
        Case{59.0, 118.501}, Case{0.2, 59.701}, Case{-60.0, 59.501}}) {
    EXPECT_NEAR(SecondsToNextMinuteShown(c.left), c.next, 1e-9) << c.left;
  }
  // Over a stretch of the call, as the row itself shows it: a change at
  // the moment named, none a moment before.
  for (double left = 185.0; left > -185.0; left -= 0.125) {
    // The moment named lies 0.001 past the half second, so the first check below rounds to the new
    // minute. Adding 0.002 goes back to 0.001 before the half, where the old minute must still
    // show.
    const double next = SecondsToNextMinuteShown(left);
    const int now = MinutesShown(left);
    EXPECT_NE(MinutesShown(left - next), now) << left;
    EXPECT_EQ(MinutesShown(left - next + 0.002), now) << left;
  }
}

TEST_F(StatusLineTest, RemoteCallerRowAsTheSysopSeesIt) {
  DrawStatusLine();
  const std::string fields = "JOHN SMITH" + kBar + "14400 Baud" + kBar + "29 Min." + kBar;
  // ASSERT, because the 32 blanks below are worked out from this width: 36 + 32 + 12 for the name
  // makes 80.
  ASSERT_EQ(fields.size(), 36u);
  EXPECT_EQ(Screen().RowText(25), fields + std::string(32, ' ') + "Zindo v2.00b");
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(Screen().frame().at(25, col).fore, 14) << col;
    EXPECT_EQ(Screen().frame().at(25, col).back, 1) << col;
  }
  EXPECT_EQ(m.line.sent, "");  // the caller never sees it
}

TEST_F(StatusLineTest, LocalCallerShowsLocalInsteadOfASpeed) {
  DoorSession.BaudRate = 0;
  DoorSession.UserName = "SYSOP";
  DoorSession.SecondsLeft = 300;
  DrawStatusLine();
  const std::string fields = "SYSOP" + kBar + "(LOCAL)" + kBar + "5 Min." + kBar;
  EXPECT_EQ(Screen().RowText(25),
            fields + std::string(80 - fields.size() - 12, ' ') + "Zindo v2.00b");
  EXPECT_EQ(Screen().RowText(25).find("Baud"), std::string::npos);
}

// The minutes are held to 16 bits before they are drawn: the largest int32 is 35791394 minutes and
// shows as 32767 instead of a wrapped number. The smallest stops at -32768 and shows without its
// sign.
TEST_F(StatusLineTest, MinutesAreTruncatedTowardZeroWithoutSign) {
  struct Case {
    int32_t seconds;
    const char* minutes;
  };
  for (Case c : {Case{59, "0"}, Case{60, "1"}, Case{-61, "1"}, Case{-59, "0"}, Case{3599, "59"},
                 Case{0, "0"}, Case{std::numeric_limits<int32_t>::max(), "32767"},
                 Case{std::numeric_limits<int32_t>::min(), "32768"}}) {
    SCOPED_TRACE(c.seconds);
    DoorSession.SecondsLeft = c.seconds;
    DrawStatusLine();
    const std::string expected = kBar + c.minutes + " Min." + kBar;
    // Column offset 23 is where the bar before the minutes starts: 10 for the name, 3 for the
    // first bar, 10 for the speed.
    EXPECT_EQ(Screen().RowText(25).substr(23, expected.size()), expected);
  }
}

// The fields take 60 columns, so the name is cut to 20, and it is cut in DoorSession itself. The
// second draw needs only 52 columns and would have room for 28, yet the name stays at 20, because
// the cut letters are gone.
TEST_F(StatusLineTest, LongProgramNameIsCutToFitAndStaysCut) {
  DoorSession.UserName = std::string(30, 'N');
  DoorSession.BaudRate = 115200;
  DoorSession.SecondsLeft = 600000;  // 10000 minutes
  DoorSession.ProgramName = "Zindo v2.00b, the one-liner board for every node";
  const std::string fields =
      std::string(30, 'N') + kBar + "115200 Baud" + kBar + "10000 Min." + kBar;
  ASSERT_EQ(fields.size(), 60u);
  DrawStatusLine();
  EXPECT_EQ(DoorSession.ProgramName, "Zindo v2.00b, the on");
  EXPECT_EQ(Screen().RowText(25), fields + "Zindo v2.00b, the on");

  // A later draw with shorter fields keeps the shortened name.
  DoorSession.BaudRate = 0;
  DoorSession.SecondsLeft = 60;
  DrawStatusLine();
  EXPECT_EQ(DoorSession.ProgramName, "Zindo v2.00b, the on");
  EXPECT_EQ(Screen().RowText(25).substr(60), "Zindo v2.00b, the on");
}

// The edge of the cut: a name exactly as long as the room must lose nothing.
TEST_F(StatusLineTest, NameThatJustFitsIsKept) {
  // 36 characters of fields and a 44-character name: exactly 80.
  DoorSession.ProgramName = std::string(44, 'Z');
  DrawStatusLine();
  EXPECT_EQ(DoorSession.ProgramName, std::string(44, 'Z'));
  EXPECT_EQ(Screen().RowText(25).substr(36), std::string(44, 'Z'));
}

TEST_F(StatusLineTest, CursorTextAreaAndColourAfterADraw) {
  Screen().Write("line one");
  Screen().SetColor(4, 2);
  // The last cell of the text area, where a stray write or a wrong restore would be most likely to
  // scroll the screen.
  Screen().Locate(24, 80);
  DrawStatusLine();
  EXPECT_EQ(Screen().Row(), 24);
  EXPECT_EQ(Screen().Col(), 80);
  EXPECT_EQ(Screen().TextTop(), 1);
  EXPECT_EQ(Screen().TextBottom(), 24);
  // The colour the caller's terminal still has, on the sysop's side too.
  EXPECT_EQ(Screen().Fore(), 4);
  EXPECT_EQ(Screen().Back(), 2);
  EXPECT_EQ(testing::ScreenRow(1), "line one");  // nothing scrolled
  // Ordinary output now scrolls above the status row.
  Screen().Write("\r\nnext");
  // A line feed on row 24 scrolls rows 1 to 24 only, because the draw left the text area ending
  // there. Had it stayed at 25, the text would have run over the status row.
  EXPECT_EQ(testing::ScreenRow(24), "next");
  EXPECT_EQ(Screen().RowText(25).substr(0, 10), "JOHN SMITH");
}

// Form feed, carriage return, line feed and bell sit between two letters, where trimming the name
// cannot remove them. Each must fill one cell; if obeyed, they would clear or move the screen, or
// ring the bell.
TEST_F(StatusLineTest, ControlBytesInTheNameAreDrawnNotObeyed) {
  Screen().Write("line one");
  DoorSession.UserName = "A\x0c\x0d\x0a\x07Z";
  DrawStatusLine();
  EXPECT_EQ(Screen().RowText(25).substr(0, 6), "A\x0c\x0d\x0a\x07Z");
  EXPECT_EQ(testing::ScreenRow(1), "line one");
  EXPECT_EQ(Screen().Bells(), 0);
}

TEST_F(StatusLineTest, NothingIsDrawnWithoutDirectVideoOrStatusLine) {
  for (int16_t direct : {int16_t{0}, int16_t{-1}}) {
    for (int16_t shown : {int16_t{0}, int16_t{-1}}) {
      if (direct && shown) continue;
      SCOPED_TRACE(::testing::Message() << direct << " " << shown);
      DoorSession.DirectVideo = direct;
      DoorSession.StatusLineOn = shown;
      // Each pass starts from a fresh screen, so marks from the pass before cannot hide a draw.
      // The text area still ending at 25 afterwards shows that the draw returned before changing
      // anything.
      Screen().Reset();
      Screen().SetColor(4, 2);
      Screen().Locate(25, 1);
      Screen().Write("mine");
      DrawStatusLine();
      EXPECT_EQ(testing::ScreenRow(25), "mine");
      EXPECT_EQ(Screen().TextBottom(), 25);
      EXPECT_EQ(Screen().Fore(), 4);
      EXPECT_EQ(Screen().Col(), 5);
    }
  }
}

// The notice is kept between draws and takes the 80 - 36 = 44 columns after the fields. The
// 15-character notice fills columns 37 to 51, so its red must stop at 51 and the status colours
// return at 52. The name is only covered, never cut by the notice, so an empty notice brings it
// back whole.
TEST_F(StatusLineTest, ANoticeTakesTheNamesRoomUntilTakenAway) {
  SetStatusNotice("Board not saved: ZINDO.DAT: No space left on device");
  DrawStatusLine();
  const std::string fields = "JOHN SMITH" + kBar + "14400 Baud" + kBar + "29 Min." + kBar;
  // Cut to the 44 columns after the fields; the name is hidden meanwhile.
  EXPECT_EQ(Screen().RowText(25), fields + "Board not saved: ZINDO.DAT: No space left on");
  for (int col = 1; col <= 80; ++col) {
    const bool notice = col > 36;
    EXPECT_EQ(Screen().frame().at(25, col).fore, notice ? 15 : 14) << col;
    EXPECT_EQ(Screen().frame().at(25, col).back, notice ? 4 : 1) << col;
  }
  EXPECT_EQ(DoorSession.ProgramName, "Zindo v2.00b") << "the name is kept for the log";
  // A short notice leaves the rest of the room blank, in the status colours.
  SetStatusNotice("Board not saved");
  DrawStatusLine();
  EXPECT_EQ(Screen().RowText(25), fields + "Board not saved" + std::string(29, ' '));
  EXPECT_EQ(Screen().frame().at(25, 51).back, 4);
  EXPECT_EQ(Screen().frame().at(25, 52).back, 1);
  SetStatusNotice("");
  DrawStatusLine();
  EXPECT_EQ(Screen().RowText(25), fields + std::string(32, ' ') + "Zindo v2.00b");
  EXPECT_EQ(m.line.sent, "");
}

TEST_F(StatusLineTest, ClearStatusLineBlanksRow25WithoutScrolling) {
  Screen().Write("top row");
  Screen().Locate(25, 1);
  Screen().SetColor(14, 1);
  Screen().Write("JOHN SMITH \xb3 38400 Baud");
  // The state a normal draw leaves, with row 25 outside the text area. The clear has to lift that
  // limit before it writes there, and 80 blanks up to the last column must not scroll row 1 away.
  Screen().SetTextArea(1, 24);
  Screen().SetColor(4, 2);
  Screen().Locate(12, 34);
  ClearStatusLine();
  EXPECT_EQ(Screen().RowText(25), std::string(80, ' '));
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(Screen().frame().at(25, col).fore, 7) << col;
    EXPECT_EQ(Screen().frame().at(25, col).back, 0) << col;
  }
  EXPECT_EQ(testing::ScreenRow(1), "top row");
  EXPECT_EQ(Screen().Row(), 12);
  EXPECT_EQ(Screen().Col(), 34);
  EXPECT_EQ(Screen().TextTop(), 1);
  EXPECT_EQ(Screen().TextBottom(), 25);  // left lifted on the way out
  // Unlike a draw, the clear puts back the cursor but not the colour: the door leaves in grey on
  // black, not in the 4 on 2 set above.
  EXPECT_EQ(Screen().Fore(), 7);
  EXPECT_EQ(m.line.sent, "");
}

}  // namespace
}  // namespace door
