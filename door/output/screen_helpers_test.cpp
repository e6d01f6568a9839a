/*
 * Runs the screen helpers against a fake machine and compares what the caller was sent, what the
 * console got and what the sysop's screen shows. The fixture starts each test with a remote ANSI
 * caller and direct video; a test then changes DoorSession or the machine before calling the
 * helper, because the sinks copy those settings when they are built. With direct video off, the
 * console's bytes are checked and the screen model must stay as it was. The later tests replace
 * the line, the display or the carrier to see the order of output and pauses.
 */
#include "door/output/screen_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "door/codec/coded_text.h"
#include "door/link/status_line.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"
#include "testing/screen_checks.h"

namespace door {
namespace {

using testing::ExpectCell;

using door::testing::ScreenRow;

// The caller's cursor positioning for (row, col).
std::string Cup(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

using door::codec::CodedColor;

// The search resumes one character past each match's start, so overlapping matches count too.
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class ScreenHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings count as on when they are not 0, and -1 is the value used for on throughout these
    // tests.
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }

  void ExpectCursor(int row, int col) {
    EXPECT_EQ(m.screen().Row(), row);
    EXPECT_EQ(m.screen().Col(), col);
  }

  // Puts "row N" on each of rows 1 to `last` of the local screen.
  void FillRows(int last) {
    // Each row is located by itself and no line end is written, so filling row 25 scrolls nothing.
    for (int r = 1; r <= last; ++r) {
      m.screen().Locate(r, 1);
      m.screen().Write("row " + std::to_string(r));
    }
  }

  // Draws the status line, which makes rows 1 to 24 the text area.
  void ShowStatusLine() {
    // The names are set before the line is drawn, and the switch must be on before the helper
    // under test is called, since its sinks read the switch then.
    DoorSession.StatusLineOn = -1;
    DoorSession.UserName = "JOHN SMITH";
    DoorSession.ProgramName = "Test Door";
    DrawStatusLine();
  }

  // A carrier loss that the host program traps and resumes from.
  void DropCarrierTrapped() {
    // With trapping on, a failed carrier check reports to the handler and returns 0 to the helper
    // instead of ending the door, so the test can look at what followed.
    DoorSession.TrapErrors = -1;
    SetErrorHandler([this](int code) {
      if (code == kErrorCarrierLost) ++carrier_reports;
    });
    m.line.carrier = false;
  }

  door::testing::FakeMachine m;
  // Counts only carrier-loss reports. A value of 1 after a helper shows that it gave up at its
  // first failed check.
  int carrier_reports = 0;
};

// ---------------------------------------------------------------- DrawBox

TEST_F(ScreenHelpersTest, DrawBoxFrameEndsAboveBottomAndLeftOfRight) {
  // The far edges are exclusive: 30 - 10 gives 20 columns (10 to 29) and 10 - 5 gives 5 rows (5 to
  // 9). Without the corners that leaves 18 edge characters and 3 side rows.
  DrawBox(5, 10, 10, 30, 14, 1);

  const std::string edge(18, '\xcd');
  const std::string inside(18, ' ');
  // Colour 14 is 8 + 6: the 8 becomes bold (1) and PC colour 6 becomes ANSI 33. PC blue, 1, is
  // ANSI 4, hence 44. The leading 0 drops earlier attributes.
  std::string expected = "\x1b[0;1;33;44m";
  expected += Cup(5, 10) + "\xc9" + edge + "\xbb";
  for (int r = 6; r <= 8; ++r) expected += Cup(r, 10) + "\xba" + inside + "\xba";
  expected += Cup(9, 10) + "\xc8" + edge + "\xbc";
  expected += "\x1b[0m\r\n";
  EXPECT_EQ(m.line.sent, expected);

  for (int r = 5; r <= 9; ++r) {
    for (int c = 10; c <= 29; ++c) {
      uint8_t ch = ' ';
      const bool top = r == 5, bottom = r == 9, left = c == 10, right = c == 29;
      // Later lines override earlier ones: sides replace edges where they meet, and the corners
      // must come last to replace both.
      if (top || bottom) ch = 0xcd;
      if (left || right) ch = 0xba;
      if (top && left) ch = 0xc9;
      if (top && right) ch = 0xbb;
      if (bottom && left) ch = 0xc8;
      if (bottom && right) ch = 0xbc;
      ExpectCell(r, c, ch, 14, 1);
    }
    // Nothing beside the frame.
    ExpectCell(r, 9, ' ', 7, 0);
    ExpectCell(r, 30, ' ', 7, 0);
  }
  EXPECT_EQ(ScreenRow(4), "");
  EXPECT_EQ(ScreenRow(10), "");
  // The colour is reset and the line ended below the frame.
  EXPECT_EQ(m.screen().Fore(), 7);
  EXPECT_EQ(m.screen().Back(), 0);
  // The line end after the bottom edge on row 9 takes the cursor to row 10, column 1.
  ExpectCursor(10, 1);
}

TEST_F(ScreenHelpersTest, DrawBoxTooSmallIsTwoByTwoCorners) {
  // Bottom equal to top and right equal to left, or the wrong way round:
  // both sides are raised to 2.
  for (int shrink : {0, 5}) {
    // Both are emptied each round, or the second round would be compared with the first one's
    // bytes and cells as well.
    m.line.sent.clear();
    m.screen().Reset();
    // A shrink of 0 gives sides of 0; a shrink of 5 gives bottom -2 and right 2, so both sides
    // come to -5.
    DrawBox(3, 7, static_cast<int16_t>(3 - shrink), static_cast<int16_t>(7 - shrink), 15, 4);
    EXPECT_EQ(m.line.sent,
              "\x1b[0;1;37;41m" + Cup(3, 7) + "\xc9\xbb" + Cup(4, 7) + "\xc8\xbc\x1b[0m\r\n")
        << "shrink " << shrink;
    ExpectCell(3, 7, 0xc9, 15, 4);
    ExpectCell(3, 8, 0xbb, 15, 4);
    ExpectCell(4, 7, 0xc8, 15, 4);
    ExpectCell(4, 8, 0xbc, 15, 4);
    EXPECT_EQ(ScreenRow(3), "      \xc9\xbb");
    EXPECT_EQ(ScreenRow(4), "      \xc8\xbc");
  }
}

TEST_F(ScreenHelpersTest, DrawBoxWithoutAnsiDrawsNothing) {
  DoorSession.AnsiOn = 0;
  m.screen().Locate(3, 4);
  // A copy taken before the call, so drawing on the screen cannot change what it is compared with.
  const codec::Frame before = m.screen().frame();
  DrawBox(5, 10, 10, 30, 14, 1);
  EXPECT_EQ(m.line.sent, "");
  EXPECT_TRUE(m.screen().frame() == before);
  EXPECT_EQ(m.screen().Fore(), 7);
}

TEST_F(ScreenHelpersTest, DrawBoxFromHugeCoordinatesStaysBounded) {
  // Both sides would be 32766 and are cut to 255. Each frame row starts with one positioning
  // sequence and nothing else sent contains an H, so counting H counts rows.
  DrawBox(1, 1, 32767, 32767, 7, 0);
  // 255 rows of 255 columns, not a billion bytes down the line.
  EXPECT_EQ(Count(m.line.sent, "H"), 255u);
  EXPECT_NE(m.line.sent.find(Cup(1, 1) + "\xc9" + std::string(253, '\xcd') + "\xbb" + Cup(2, 1)),
            std::string::npos);
  EXPECT_NE(m.line.sent.find(Cup(255, 1) + "\xc8"), std::string::npos);

  m.line.sent.clear();
  // The difference here is 65535, more than an int16_t holds, and the sides must still come out as
  // 255.
  DrawBox(-32768, -32768, 32767, 32767, 7, 0);
  EXPECT_EQ(Count(m.line.sent, "H"), 255u);
}

TEST_F(ScreenHelpersTest, DrawBoxOnConsoleDevice) {
  DoorSession.DirectVideo = 0;
  // Sides of 2 rows and 3 columns: one edge character between the corners and no side rows at all.
  DrawBox(1, 1, 3, 4, 14, 1);
  const std::string frame = Cup(1, 1) + "\xc9\xcd\xbb" + Cup(2, 1) + "\xc8\xcd\xbc" + "\x1b[0m\r\n";
  EXPECT_EQ(m.line.sent, "\x1b[0;1;33;44m" + frame);
  // The frame's colour goes to the caller only; the console device gets the
  // frame and the reset. Meant: the door has always drawn it so.
  EXPECT_EQ(m.console.written, frame);
}

// ------------------------------------------------------------ RainbowText

TEST_F(ScreenHelpersTest, RainbowTextStepsThroughBrightColours) {
  // 3 lies outside 9-16, so the text starts at 9. Seven characters use up 9 to 15, the eighth
  // wraps to 9, the ninth gets 10, and 11 is left for the next.
  int16_t fore = 3;
  RainbowText("abcdefghi", fore, 0);
  const char* sgr[] = {
      "\x1b[0;1;34;40m",  // 9 light blue
      "\x1b[0;1;32;40m",  // 10 light green
      "\x1b[0;1;36;40m",  // 11 light cyan
      "\x1b[0;1;31;40m",  // 12 light red
      "\x1b[0;1;35;40m",  // 13 light magenta
      "\x1b[0;1;33;40m",  // 14 yellow
      "\x1b[0;1;37;40m",  // 15 white
  };
  const int colours[] = {9, 10, 11, 12, 13, 14, 15, 9, 10};
  std::string expected;
  for (int i = 0; i < 9; ++i) {
    // The table starts at colour 9, so the colour less 9 is its index. Every character carries its
    // own full sequence, even after the wrap.
    expected += std::string(sgr[colours[i] - 9]) + static_cast<char>('a' + i);
    ExpectCell(1, i + 1, static_cast<uint8_t>('a' + i), colours[i], 0);
  }
  EXPECT_EQ(m.line.sent, expected);
  // Left at the colour for the next character.
  EXPECT_EQ(fore, 11);
}

TEST_F(ScreenHelpersTest, RainbowTextStartingColours) {
  struct Case {
    int16_t start;
    int first;      // the first character's colour
    int16_t after;  // the variable after two characters
  };
  // Two characters advance the colour twice: from 15 they get 15 and 9, leaving 10. 16 is let
  // through as a start but is never stepped to, as 15 is followed by 9.
  const Case cases[] = {
      {3, 9, 11},   {8, 9, 11},   {9, 9, 11},
      {15, 15, 10}, {16, 16, 10},  // shown once in blinking black, then on from 9
      {17, 9, 11},  {-5, 9, 11},  {32767, 9, 11},
  };
  for (const Case& c : cases) {
    m.line.sent.clear();
    m.screen().Reset();
    int16_t fore = c.start;
    RainbowText("ab", fore, 1);
    EXPECT_EQ(m.screen().frame().at(1, 1).fore, c.first) << "start " << c.start;
    EXPECT_EQ(m.screen().frame().at(1, 1).back, 1) << "start " << c.start;
    EXPECT_EQ(fore, c.after) << "start " << c.start;
  }
  int16_t fore = 16;
  m.line.sent.clear();
  RainbowText("xy", fore, 0);
  // 16 is black plus blink, so it is sent as 5 and 30 without bold.
  EXPECT_EQ(m.line.sent, "\x1b[0;5;30;40mx\x1b[0;1;34;40my");
}

TEST_F(ScreenHelpersTest, RainbowTextWithoutAnsiDoesNothing) {
  DoorSession.AnsiOn = 0;
  int16_t fore = 3;
  RainbowText("abc", fore, 0);
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(ScreenRow(1), "");
  // The variable is not even moved into the 9-15 range when nothing is drawn.
  EXPECT_EQ(fore, 3);
}

TEST_F(ScreenHelpersTest, RainbowTextOnConsoleDevice) {
  DoorSession.DirectVideo = 0;
  int16_t fore = 14;
  RainbowText("abc", fore, 0);
  // From 14 the colours are 14, 15 and then 9, which leaves 10.
  const std::string expected = "\x1b[0;1;33;40ma\x1b[0;1;37;40mb\x1b[0;1;34;40mc";
  EXPECT_EQ(m.line.sent, expected);
  EXPECT_EQ(m.console.written, expected);
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(fore, 10);
}

// ------------------------------------------------------------------ GotoXY

TEST_F(ScreenHelpersTest, GotoXYRow25UnderStatusLineScrollsTheTextArea) {
  ShowStatusLine();
  FillRows(24);
  const std::string status = m.screen().RowText(25);
  GotoXY(25, 1);
  EXPECT_EQ(m.line.sent, "\x1b[25;1H");
  ExpectCursor(24, 1);
  EXPECT_EQ(ScreenRow(1), "row 2");
  EXPECT_EQ(ScreenRow(23), "row 24");
  EXPECT_EQ(ScreenRow(24), "");
  EXPECT_EQ(m.screen().RowText(25), status);

  // Each move to row 25 scrolls again, even with the cursor already on row 24: row 1 goes from
  // "row 2" to "row 3".
  GotoXY(25, 40);
  ExpectCursor(24, 40);
  EXPECT_EQ(ScreenRow(1), "row 3");
  EXPECT_EQ(m.screen().RowText(25), status);
}

TEST_F(ScreenHelpersTest, GotoXYOutsideTheScreenSendsUnchangedAndClampsLocally) {
  struct Case {
    int16_t row, col;
    const char* sent;
    int local_row, local_col;
  };
  const Case cases[] = {
      {1, 1, "\x1b[1;1H", 1, 1},
      {25, 80, "\x1b[25;80H", 25, 80},  // without the status line row 25 is text
      {0, 0, "\x1b[0;0H", 1, 1},
      {-5, 3, "\x1b[5;3H", 1, 3},  // the digits go without their sign
      {30, 100, "\x1b[30;100H", 25, 80},
      {12, -40, "\x1b[12;40H", 12, 1},
      {32767, -32768, "\x1b[32767;32768H", 25, 1},
  };
  // Every row holds text, so a scroll would show up in the cells.
  FillRows(25);
  const codec::Frame before = m.screen().frame();
  for (const Case& c : cases) {
    m.line.sent.clear();
    GotoXY(c.row, c.col);
    EXPECT_EQ(m.line.sent, c.sent) << c.row << "," << c.col;
    EXPECT_EQ(m.screen().Row(), c.local_row) << c.row << "," << c.col;
    EXPECT_EQ(m.screen().Col(), c.local_col) << c.row << "," << c.col;
  }
  // Positioning only: nothing scrolled, nothing drawn.
  EXPECT_TRUE(m.screen().frame().cells == before.cells);
}

TEST_F(ScreenHelpersTest, GotoXYOutsideUnderStatusLineKeepsOffTheStatusRow) {
  ShowStatusLine();
  FillRows(24);
  const std::string status = m.screen().RowText(25);
  // Row 99 is first brought down to 25, which is the status line's, so it scrolls once like row 25
  // does. Row -3 is brought up to 1 and scrolls nothing.
  GotoXY(99, 5);
  EXPECT_EQ(m.line.sent, "\x1b[99;5H");
  ExpectCursor(24, 5);
  EXPECT_EQ(ScreenRow(1), "row 2");
  GotoXY(-3, 5);
  ExpectCursor(1, 5);
  EXPECT_EQ(ScreenRow(1), "row 2");
  EXPECT_EQ(m.screen().RowText(25), status);
}

TEST_F(ScreenHelpersTest, GotoXYSendsWhateverAnsiSays) {
  DoorSession.AnsiOn = 0;
  // Unlike SetColor and DrawBox, positioning does not depend on the ANSI setting.
  GotoXY(3, 7);
  EXPECT_EQ(m.line.sent, "\x1b[3;7H");
  ExpectCursor(3, 7);
}

TEST_F(ScreenHelpersTest, GotoXYOnConsoleDeviceWritesTheSequenceThere) {
  DoorSession.DirectVideo = 0;
  GotoXY(3, 7);
  EXPECT_EQ(m.line.sent, "\x1b[3;7H");
  EXPECT_EQ(m.console.written, "\x1b[3;7H");
  ExpectCursor(1, 1);
}

// ------------------------------------------------------------- ClearScreen

TEST_F(ScreenHelpersTest, ClearScreenClearsBothScreens) {
  struct Case {
    int16_t ansi;
    const char* sent;
  };
  for (const Case& c : {Case{-1, "\x1b[2J"}, Case{0, "\x0c"}}) {
    DoorSession.AnsiOn = c.ansi;
    m.line.sent.clear();
    // Refilled each round, so the form feed case also has something to clear.
    FillRows(25);
    ClearScreen();
    EXPECT_EQ(m.line.sent, c.sent);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(ScreenRow(r), "") << "row " << r;
    ExpectCursor(1, 1);
  }
}

TEST_F(ScreenHelpersTest, ClearScreenKeepsTheStatusLine) {
  ShowStatusLine();
  FillRows(24);
  const std::string status = m.screen().RowText(25);
  // Moves the cursor away from home, so that finding it at (1, 1) afterwards shows the clear put
  // it there.
  m.screen().Locate(10, 10);
  ClearScreen();
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(ScreenRow(r), "") << "row " << r;
  EXPECT_EQ(m.screen().RowText(25), status);
  ExpectCursor(1, 1);
  EXPECT_EQ(m.screen().TextBottom(), 24);

  // Switched on but not drawn yet: row 25 still stays, and the text area is
  // left as it was.
  m.screen().SetTextArea(1, 25);
  // Row 25 now holds plain text instead of the status line, so its survival depends on the switch
  // alone and not on the text area.
  FillRows(25);
  const std::string row25 = m.screen().RowText(25);
  ClearScreen();
  EXPECT_EQ(ScreenRow(24), "");
  EXPECT_EQ(m.screen().RowText(25), row25);
  EXPECT_EQ(m.screen().TextBottom(), 25);
}

TEST_F(ScreenHelpersTest, ClearScreenOnConsoleDevice) {
  DoorSession.DirectVideo = 0;
  FillRows(3);
  ClearScreen();
  EXPECT_EQ(m.line.sent, "\x1b[2J");
  EXPECT_EQ(m.console.written, "\x1b[2J");
  // The door does not draw the local screen in this mode.
  EXPECT_EQ(ScreenRow(2), "row 2");
}

TEST_F(ScreenHelpersTest, ClearScreenDoesNothingWhenTheCarrierIsGone) {
  DropCarrierTrapped();
  FillRows(3);
  ClearScreen();
  // The failed check comes before either side is touched: no bytes go out and the sysop's rows
  // stay.
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(ScreenRow(2), "row 2");
  EXPECT_EQ(carrier_reports, 1);
}

// ---------------------------------------------------------------- SetColor

TEST_F(ScreenHelpersTest, SetColorSetsBothScreens) {
  SetColor(14, 1);
  EXPECT_EQ(m.line.sent, "\x1b[0;1;33;44m");
  EXPECT_EQ(m.screen().Fore(), 14);
  EXPECT_EQ(m.screen().Back(), 1);
}

TEST_F(ScreenHelpersTest, SetColorWithoutAnsiDoesNothing) {
  DoorSession.AnsiOn = 0;
  SetColor(14, 1);
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(m.screen().Fore(), 7);
  EXPECT_EQ(m.screen().Back(), 0);
}

TEST_F(ScreenHelpersTest, SetColorOnConsoleDevice) {
  DoorSession.DirectVideo = 0;
  // Black on grey goes out as reverse video (7) instead of as a colour pair.
  SetColor(0, 7);
  EXPECT_EQ(m.line.sent, "\x1b[0;7m");
  EXPECT_EQ(m.console.written, "\x1b[0;7m");
  EXPECT_EQ(m.screen().Fore(), 7);
}

// --------------------------------------------------------------- SlowPrint

// Records, each time the door presents the local screen, what row 1 shows.
class RowRecorder : public platform::Display {
 public:
  // Reads row 1 from the door's screen at the moment of presenting and ignores the frame passed
  // in, so each entry is a snapshot of the text so far.
  void Present(const codec::Frame&) override { rows.push_back(ScreenRow(1)); }
  std::vector<std::string> rows;
};

// Records how much had been sent, and when, each time the line is flushed.
class FlushRecordingLine : public testing::MemoryLine {
 public:
  explicit FlushRecordingLine(testing::FakeClock& clock) : clock_(clock) {}
  // The size of what was sent so far shows which characters were out at each flush, and the clock
  // shows whether a pause had come before it.
  void Flush() override {
    flushed_sizes.push_back(sent.size());
    flushed_times.push_back(clock_.now);
  }
  // The two lists run in parallel: entry i of each belongs to the same flush.
  std::vector<size_t> flushed_sizes;
  std::vector<double> flushed_times;

 private:
  // Borrowed from the fake machine, which must outlive this line.
  testing::FakeClock& clock_;
};

TEST_F(ScreenHelpersTest, SlowPrintShowsAColourCodeCharacterAsText) {
  // The text is four characters long: Ctrl-C, 5, H and i. Going out one by one, the Ctrl-C and its
  // digit are not read together as a colour code, so the digit prints in the default grey.
  SlowPrint(CodedColor('5') + "Hi");
  EXPECT_EQ(m.line.sent, "5Hi");
  EXPECT_EQ(ScreenRow(1), "5Hi");
  ExpectCell(1, 1, '5', 7, 0);
  // One pause per character, the vanished Ctrl-C included.
  EXPECT_EQ(m.clock.sleeps, 4);
  EXPECT_NEAR(m.clock.now, 36000.0 + 4 * 0.005, 1e-9);
}

TEST_F(ScreenHelpersTest, SlowPrintPutsEachCharacterOutBeforeItsPause) {
  FlushRecordingLine line(m.clock);
  // This line takes the place of the fixture's, so it needs its own open port and carrier mode
  // before it is installed.
  line.OpenPort({.port = 1, .speed = 38400});
  line.SetCarrierMode(1);
  platform::InstallLine(&line);
  RowRecorder display;
  platform::InstallDisplay(&display);

  SlowPrint("abc");
  // Both are local to this test and installed by pointer, so they are taken out before they are
  // destroyed. Doing it ahead of the checks matters because a failing ASSERT_EQ leaves the test at
  // once.
  platform::InstallDisplay(nullptr);
  platform::InstallLine(&m.line);

  EXPECT_EQ(line.sent, "abc");
  EXPECT_EQ(line.flushed_sizes, (std::vector<size_t>{1, 2, 3}));
  // Stops the test here if the count is wrong, since the next lines index three entries.
  ASSERT_EQ(line.flushed_times.size(), 3u);
  // The first flush is at the starting time and each later one 0.005 seconds on, so a character
  // goes out before its pause. The third pause follows the last character, which gives 36000.015
  // at the end.
  EXPECT_NEAR(line.flushed_times[0], 36000.0, 1e-9);
  EXPECT_NEAR(line.flushed_times[1], 36000.005, 1e-9);
  EXPECT_NEAR(line.flushed_times[2], 36000.010, 1e-9);
  EXPECT_EQ(display.rows, (std::vector<std::string>{"a", "ab", "abc"}));
  EXPECT_NEAR(m.clock.now, 36000.015, 1e-9);
}

TEST_F(ScreenHelpersTest, SlowPrintOfNothingDoesNotWait) {
  SlowPrint("");
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(m.clock.sleeps, 0);
}

TEST_F(ScreenHelpersTest, SlowPrintDoesNothingWhenTheCarrierIsGone) {
  DropCarrierTrapped();
  // Five characters but a single report: the text is dropped at the first failed check, with no
  // pause, instead of each character being tried.
  SlowPrint("Hello");
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(m.clock.sleeps, 0);
  EXPECT_EQ(carrier_reports, 1);
}

}  // namespace
}  // namespace door
