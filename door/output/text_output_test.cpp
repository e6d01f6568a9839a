/*
 * Pins down the exact bytes the caller receives from the text operations, and what the sysop's
 * screen or console shows for the same calls. The fixture starts with a remote ANSI caller and
 * direct video on; tests then change DoorSession flags or make the fake line fail. Colour, cursor
 * and recorded bytes carry over from one call to the next, so tests clear the recorders where they
 * need one call's output. Cases that may end the door run inside RunUntilExit, which hands back
 * the exit code, or no value if the door went on.
 */
#include "door/output/text_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/codec/coded_text.h"
#include "door/output/print_line.h"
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

using door::codec::CodedColor;

class TextOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GoRemote(m);
    // Selects the screen model as the sysop's side, so cell and cursor checks see the output.
    // Tests of the console side set this to 0 themselves.
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    // Far ahead, so the time check after a printed line lets the door go on.
    DoorSession.EndTime = static_cast<int32_t>(m.clock.now) + 3600;
  }
  door::testing::FakeMachine m;
};

// One operation with the bytes it must send under each AnsiOn setting. The calls capture nothing
// and read DoorSession when run, so the same row serves both tests.
struct CallerBytes {
  const char* what;
  std::function<void()> call;
  std::string with_ansi;
  std::string without_ansi;
};

// Row order matters, because the screen's colour carries over between rows. "two colours" ends in
// code 2, a colour on black, so the "new line" row after it expects a bare CR LF; had it ended in
// a background or a blink, that row would get a reset first. A new row should leave a colour that
// does not show on blanks, or account for the reset in the next one.
std::vector<CallerBytes> CallerBytesTable() {
  return {
      {"prompt in green", [] { PrintText(CodedColor('5') + "Press (Enter) to continue..."); },
       "\x1b[0;32;40mPress (Enter) to continue...", "Press (Enter) to continue..."},
      {"two colours",
       [] { PrintText(" " + CodedColor('6') + "NOT" + CodedColor('2') + " Found!"); },
       " \x1b[0;1;5;31;40mNOT\x1b[0;1;33;40m Found!", " NOT Found!"},
      {"new line", [] { NewLine(); }, "\r\n", "\r\n"},
      {"bell", [] { Beep(); }, "\x07", "\x07"},
      {"printed line", [] { PrintLine(CodedColor('5') + "Hi", 0, 1); }, "\x1b[0;32;40mHi\r\n",
       "Hi\r\n"},
      {"line with bell: text, CR LF, BEL", [] { PrintLine(CodedColor('5') + "Hi", -1, -1); },
       "\x1b[0;32;40mHi\r\n\x07", "Hi\r\n\x07"},
      {"line without end", [] { PrintLine("Hi", 0, 0); }, "Hi", "Hi"},
      {"form feed: clear and home for an ANSI terminal",
       [] {
         // The literal is split because a hex escape takes in every hex digit after it: "\x0cb"
         // would be read as one escape, not as a form feed and a 'b'.
         PrintText(
             "a\x0c"
             "b\x0c");
       },
       "a\x1b[2J\x1b[Hb\x1b[2J\x1b[H",
       "a\x0c"
       "b\x0c"},
      {"a background ends before the line does", [] { PrintLine(CodedColor('4') + "hi", 0, 1); },
       "\x1b[0;1;37;44mhi\x1b[0m\r\n", "hi\r\n"},
      {"so does one set by a line that is only its code", [] { PrintLine(CodedColor('Q'), 0, 1); },
       "\x1b[0;30;43m\x1b[0m\r\n", "\r\n"},
      {"a colour on black goes on", [] { PrintLine(CodedColor('1') + "hi", 0, 1); },
       "\x1b[0;1;36;40mhi\r\n", "hi\r\n"},
      {"so does a bright one", [] { PrintLine(CodedColor('8') + "hi", 0, 1); },
       "\x1b[0;1;37;40mhi\r\n", "hi\r\n"},
      {"a flashing colour ends before the line does",
       [] { PrintLine(CodedColor('6') + "hi", 0, 1); }, "\x1b[0;1;5;31;40mhi\x1b[0m\r\n", "hi\r\n"},
      {"so does flashing grey", [] { PrintLine(CodedColor('Y') + "hi", 0, 1); },
       "\x1b[0;5;37;40mhi\x1b[0m\r\n", "hi\r\n"},
      {"reverse video is a background",
       [] {
         // Reverse video is sent as its own SGR form rather than as a colour pair, yet the local
         // pair it sets still counts as showing on blanks, so the line end resets it.
         PrintText(CodedColor('U') + "r");
         NewLine();
       },
       "\x1b[0;7mr\x1b[0m\r\n", "r\r\n"},
      {"plain text once", [] { PrintText("plain"); }, "plain", "plain"},
      {"a code is one character", [] { PrintText(CodedColor('1') + "2"); }, "\x1b[0;1;36;40m2",
       "2"},
      {"trailing Ctrl-C", [] { PrintText("abc\x03"); }, "abc", "abc"},
      {"lone Ctrl-C", [] { PrintText("\x03"); }, "", ""},
      {"code outside the table", [] { PrintText(CodedColor('a') + "X"); }, "\x1b[0mX", "X"},
      {"empty text", [] { PrintText(""); }, "", ""},
  };
}

TEST_F(TextOutputTest, CallerGetsExactBytesWithAnsi) {
  for (const CallerBytes& row : CallerBytesTable()) {
    SCOPED_TRACE(row.what);
    m.line.sent.clear();
    row.call();
    EXPECT_EQ(m.line.sent, row.with_ansi);
  }
}

// Without ANSI, SetColorPair returns before it touches either side, so codes vanish, no reset is
// sent at a line end, and a form feed goes out as the raw byte.
TEST_F(TextOutputTest, CallerWithoutAnsiGetsOnlyTheText) {
  DoorSession.AnsiOn = 0;
  for (const CallerBytes& row : CallerBytesTable()) {
    SCOPED_TRACE(row.what);
    m.line.sent.clear();
    row.call();
    EXPECT_EQ(m.line.sent, row.without_ansi);
  }
}

// Foregrounds above 15 carry blink as an extra 16: code Y is flashing grey, 7 + 16 = 23. The five
// characters leave the cursor in column 6.
TEST_F(TextOutputTest, LocalScreenShowsTextInItsColours) {
  PrintText(CodedColor('5') + "Go" + CodedColor('4') + "On" + CodedColor('Y') + "!");
  EXPECT_EQ(ScreenRow(1), "GoOn!");
  ExpectCell(1, 1, 'G', 2, 0);
  ExpectCell(1, 2, 'o', 2, 0);
  ExpectCell(1, 3, 'O', 15, 1);
  ExpectCell(1, 4, 'n', 15, 1);
  ExpectCell(1, 5, '!', 23, 0);
  EXPECT_EQ(m.screen().Col(), 6);
  // The colour stays for whatever comes next.
  EXPECT_EQ(m.screen().Fore(), 23);
  EXPECT_EQ(m.screen().Back(), 0);
}

TEST_F(TextOutputTest, LocalScreenIgnoresCodesWithoutAnsi) {
  DoorSession.AnsiOn = 0;
  PrintText(CodedColor('5') + "Go" + CodedColor('4') + "On");
  EXPECT_EQ(ScreenRow(1), "GoOn");
  // Columns count from 1 and string positions from 0, hence col - 1.
  for (int col = 1; col <= 4; ++col) ExpectCell(1, col, ScreenRow(1)[col - 1], 7, 0);
}

TEST_F(TextOutputTest, FormFeedClearsLocalTextArea) {
  PrintText("junk");
  // The form feed must also bring the cursor home: "top" starts in column 1 and leaves it in
  // column 4, where a clear alone would have put the text after the old "junk".
  PrintText("\x0ctop");
  EXPECT_EQ(ScreenRow(1), "top");
  EXPECT_EQ(m.screen().Col(), 4);
}

// Records, for each byte the caller gets, what the sysop's screen showed at
// that moment.
class SpyLine : public testing::MemoryLine {
 public:
  struct Moment {
    char byte;
    int col;
    int fore;
  };
  // Takes the snapshot before passing the byte on. As long as each send succeeds, moments[i]
  // belongs to sent[i], which the index arithmetic in the test relies on.
  bool SendByte(uint8_t byte) override {
    moments.push_back(
        {static_cast<char>(byte), platform::Screen().Col(), platform::Screen().Fore()});
    return MemoryLine::SendByte(byte);
  }
  std::vector<Moment> moments;
};

TEST_F(TextOutputTest, LocalPieceFirstThenCallerAndCallerColourFirstThenLocal) {
  SpyLine spy;
  platform::InstallLine(&spy);
  PrintText("ab" + CodedColor('5') + "c");
  // Fixes the positions used below: bytes 0 and 1 are "ab", 2 to 11 the ten bytes of the colour
  // sequence, and 12 is 'c'.
  ASSERT_EQ(spy.sent, "ab\x1b[0;32;40mc");
  // "ab" is on the sysop's screen before its first byte goes out.
  EXPECT_EQ(spy.moments[0].col, 3);
  // Still 3 for the second byte: a piece is drawn whole before any of it is sent, not letter by
  // letter.
  EXPECT_EQ(spy.moments[1].col, 3);
  // The caller's colour is sent while the local colour is still the old one.
  for (size_t i = 2; i < 2 + std::string("\x1b[0;32;40m").size(); ++i)
    EXPECT_EQ(spy.moments[i].fore, 7) << i;
  // "c" is sent after it was drawn in the new colour.
  EXPECT_EQ(spy.moments.back().col, 4);
  EXPECT_EQ(spy.moments.back().fore, 2);
  // The spy is a local object, so the fixture's own line goes back in before it is destroyed.
  platform::InstallLine(&m.line);
}

TEST_F(TextOutputTest, ConsoleModeWritesTheCallersBytesToTheConsole) {
  DoorSession.DirectVideo = 0;
  PrintText(CodedColor('5') + "Hi" + CodedColor('2') + "!");
  NewLine();
  Beep();
  // The console receives the colour sequences as text, the same bytes as the caller except for the
  // bell.
  EXPECT_EQ(m.console.written, "\x1b[0;32;40mHi\x1b[0;1;33;40m!\r\n");
  // The bell rings for the caller only.
  EXPECT_EQ(m.line.sent, "\x1b[0;32;40mHi\x1b[0;1;33;40m!\r\n\x07");
  // The door draws nothing itself and sets no local colour.
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(m.screen().Fore(), 7);
  EXPECT_EQ(m.screen().Back(), 0);
}

TEST_F(TextOutputTest, ConsoleModeWithoutAnsiDropsCodes) {
  DoorSession.DirectVideo = 0;
  DoorSession.AnsiOn = 0;
  // The Ctrl-C at the end has no code character after it; it is dropped rather than printed on
  // either side.
  PrintText(CodedColor('5') + "Hi\x03");
  ConsoleColorCode(5);
  EXPECT_EQ(m.console.written, "Hi");
  EXPECT_EQ(m.line.sent, "Hi");
}

TEST_F(TextOutputTest, ConsoleWriteIsUnchangedBytes) {
  std::string all;
  // Includes NUL, Ctrl-C and form feed, which PrintText would treat specially. Building the string
  // byte by byte keeps the NUL, where a C string literal would end at it.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  ConsoleWrite(all);
  EXPECT_EQ(m.console.written, all);
  EXPECT_EQ(m.line.sent, "");
}

TEST_F(TextOutputTest, SetColorCodeSendsThenSetsLocal) {
  SetColorCode(4);
  EXPECT_EQ(m.line.sent, "\x1b[0;1;37;44m");
  EXPECT_EQ(m.screen().Fore(), 15);
  EXPECT_EQ(m.screen().Back(), 1);
  m.line.sent.clear();
  DoorSession.AnsiOn = 0;
  // Code 6 would set foreground 28. The 15 checked below is left from code 4, which shows that the
  // local colour is skipped along with the caller's.
  SetColorCode(6);
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(m.screen().Fore(), 15);
}

TEST_F(TextOutputTest, SendCharSendsOnlyTheFirstByte) {
  SendChar("xyz");
  // A string holding one NUL is not empty, so its byte is sent. The expected value needs its
  // explicit length of 2 for the same reason.
  SendChar(std::string(1, '\0'));
  EXPECT_EQ(m.line.sent, std::string("x\0", 2));
}

TEST_F(TextOutputTest, SendStringSendsEveryByteUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  SendString(all);
  EXPECT_EQ(m.line.sent, all);
  // Nothing of it reaches the sysop's screen.
  EXPECT_EQ(ScreenRow(1), "");
}

TEST_F(TextOutputTest, LocalSessionSendsNothingButDrawsLocally) {
  DoorSession.LocalOnly = -1;
  PrintText(CodedColor('5') + "Hi");
  NewLine();
  Beep();
  SendChar("x");
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(ScreenRow(1), "Hi");
  EXPECT_EQ(m.screen().Row(), 2);
  EXPECT_EQ(m.screen().Col(), 1);
}

TEST_F(TextOutputTest, NinetyNineFailedTriesStillSendTheByte) {
  door::testing::TempDir dir;
  // The hundredth try is the last one allowed, and here it succeeds: the byte goes out once,
  // nothing is logged and the door runs on.
  m.line.send_failures = 99;
  auto code = m.RunUntilExit([] { SendChar("X"); });
  EXPECT_FALSE(code.has_value());
  EXPECT_EQ(m.line.sent, "X");
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
}

TEST_F(TextOutputTest, HundredFailedTriesLogAndEndTheDoor) {
  door::testing::TempDir dir;
  DoorSession.ProgramName = "Zindo v2.00b";
  m.line.send_failures = 100;
  auto code = m.RunUntilExit([] { SendChar("X"); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(m.line.sent, "");
  // The two blanks at the end belong to the text and separate it from the program name in the log.
  // ScreenRow leaves trailing blanks off, so the screen check below expects the message without
  // them.
  EXPECT_EQ(DoorSession.ErrorText, "Error Writing Character to Com Port.  ");
  EXPECT_EQ(dir.Read("DEBUG.MUL"),
            "Error Writing Character to Com Port.  Zindo v2.00b Date >12-21-1995 10:39:05\r\n");
  // The sysop is told; the caller never is.
  EXPECT_EQ(ScreenRow(1), "Error Writing Character to Com Port.");
}

TEST_F(TextOutputTest, TrappedCarrierLossOutputsNothing) {
  DoorSession.TrapErrors = -1;
  int raised = 0;
  // Counts carrier errors only, so another trapped error cannot make up the number expected at the
  // end.
  SetErrorHandler([&raised](int code) {
    if (code == kErrorCarrierLost) ++raised;
  });
  m.line.carrier = false;
  PrintText(CodedColor('5') + "Hi");
  SendChar("x");
  DoorSession.DirectVideo = 0;
  PrintText("there");
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(m.console.written, "");
  EXPECT_EQ(ScreenRow(1), "");
  // Two PrintText calls and one SendChar each meet the lost carrier. The bound is a minimum, so an
  // operation may check more than once.
  EXPECT_GE(raised, 3);
}

TEST_F(TextOutputTest, UntrappedCarrierLossEndsTheDoorBeforeSending) {
  m.line.carrier = false;
  // PrintText checks the carrier before it draws or sends anything, so the door ends with no byte
  // on the line.
  auto code = m.RunUntilExit([] { PrintText("Hi"); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(m.line.sent, "");
}

TEST_F(TextOutputTest, PrintLineChecksTheTimeAndDrawsTheStatusLine) {
  DoorSession.StatusLineOn = -1;
  DoorSession.UserName = "JOHN SMITH";
  DoorSession.ProgramName = "Zindo v2.00b";
  DoorSession.StatusFore = 14;
  DoorSession.StatusBack = 1;
  PrintLine(CodedColor('5') + "Hi", 0, 1);
  // TimeCheck sets this to EndTime minus the clock, and SetUp put EndTime 3600 seconds ahead of a
  // clock that has not moved since.
  EXPECT_EQ(DoorSession.SecondsLeft, 3600);
  EXPECT_NE(ScreenRow(25).find("JOHN SMITH"), std::string::npos);
  // The status line leaves the local colour as the caller's terminal has it.
  EXPECT_EQ(m.screen().Fore(), 2);
  EXPECT_EQ(m.screen().Back(), 0);
  EXPECT_EQ(m.screen().Row(), 2);
}

// Both screens go on in the same colour after every line: a colour on
// black runs on into the next text on both, a background ends with its
// line on both, and a row scrolled in is black on both.
TEST_F(TextOutputTest, BothScreensAgreeOnTheColourAfterALine) {
  DoorSession.StatusLineOn = -1;
  DoorSession.ProgramName = "Zindo v2.00b";
  PrintLine(CodedColor('1') + "cyan", 0, 1);
  m.line.sent.clear();
  PrintText("plain");
  EXPECT_EQ(m.line.sent, "plain");  // nothing more for the caller
  ExpectCell(2, 1, 'p', 11, 0);     // in the caller's colour on the sysop's screen

  // Row 24 is the last row above the status line, so a line end here scrolls: "blue" moves up to
  // row 23 and a fresh row 24 comes in.
  m.screen().Locate(24, 1);
  m.line.sent.clear();
  PrintLine(CodedColor('4') + "blue", 0, 1);
  EXPECT_EQ(m.line.sent, "\x1b[0;1;37;44mblue\x1b[0m\r\n");
  ExpectCell(23, 1, 'b', 15, 1);
  // All 80 columns are checked because a row scrolled in under a background could take that colour
  // across its full width.
  for (int col = 1; col <= 80; ++col) ExpectCell(24, col, ' ', 7, 0);  // scrolled in black
  EXPECT_EQ(m.screen().Fore(), 7);
  EXPECT_EQ(m.screen().Back(), 0);

  // A flashing colour ends too: the next line's centring blanks are plain.
  m.line.sent.clear();
  PrintLine(CodedColor('6') + "red", 0, 1);
  PrintText("  x");
  EXPECT_EQ(m.line.sent, "\x1b[0;1;5;31;40mred\x1b[0m\r\n  x");
  // "red" was printed on row 24 and scrolled up in its turn, keeping its flashing colour, 12 + 16
  // = 28. Only the cells after the line end are plain.
  ExpectCell(23, 1, 'r', 28, 0);
  ExpectCell(24, 1, ' ', 7, 0);
  ExpectCell(24, 3, 'x', 7, 0);
}

TEST_F(TextOutputTest, PlainCallerGetsNoResetAndTheFormFeed) {
  DoorSession.AnsiOn = 0;
  m.screen().SetColor(15, 1);  // from art, say: no colour reaches this caller
  PrintText("x\x0c");
  NewLine();
  EXPECT_EQ(m.line.sent, "x\x0c\r\n");
  // The line end leaves the local background alone: the reset belongs to ANSI callers, and doing
  // it on one side only would serve no purpose for a caller who has no colours.
  EXPECT_EQ(m.screen().Back(), 1);
}

TEST_F(TextOutputTest, PrintLineEndsTheDoorWhenTimeIsUp) {
  // One second past the limit. TimeCheck compares with >=, so a clock equal to EndTime would end
  // the door too.
  DoorSession.EndTime = static_cast<int32_t>(m.clock.now) - 1;
  auto code = m.RunUntilExit([] { PrintLine("Hi", 0, 1); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  // The line itself went out before the time check stopped the door.
  EXPECT_EQ(m.line.sent.rfind("Hi\r\n", 0), 0u);
  EXPECT_NE(m.line.sent.find("Time Has EXPIRED"), std::string::npos);
}

TEST_F(TextOutputTest, NewLinesEndsTheLineAtLeastOnce) {
  struct Case {
    int16_t count;
    std::string sent;
  };
  for (const Case& c : {Case{0, "\r\n"}, Case{-3, "\r\n"}, Case{1, "\r\n"}, Case{2, "\r\n\r\n"},
                        Case{5, "\r\n\r\n\r\n\r\n\r\n"}}) {
    SCOPED_TRACE(c.count);
    m.line.sent.clear();
    // Starting from row 1 keeps the row check simple and away from scrolling.
    platform::Screen().Locate(1, 1);
    NewLines(c.count);
    EXPECT_EQ(m.line.sent, c.sent);
    // Each line end is two bytes and moves down one row: a count of 5 sends 10 bytes and ends on
    // row 6, while 0 and -3 send 2 bytes and end on row 2.
    EXPECT_EQ(platform::Screen().Row(), 1 + static_cast<int>(c.sent.size() / 2));
  }
}

}  // namespace
}  // namespace door
