/*
 * Runs ShowArt end to end on a fake machine: a test writes a file through the temporary directory,
 * may queue keys, calls ShowArt by bare name and checks what reached the caller, the local screen
 * or the console. The fixture starts with a remote caller, ANSI on and direct video on, so lines
 * take the interpreter path. Tests that need another path change DoorSession before the call,
 * since ShowArt picks its sinks while running.
 */
#include "door/output/art.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "door/codec/coded_text.h"
#include "door/output/ansi_emulator.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/permissions_bind.h"
#include "testing/remote_caller.h"
#include "testing/screen_checks.h"

namespace door {
namespace {

using testing::ExpectCell;

using door::testing::ScreenRow;

using door::codec::CodedColor;

class ShowArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }

  door::testing::FakeMachine m;
  door::testing::TempDir dir;
};

TEST_F(ShowArtTest, MissingFileIsReportedInColour) {
  ShowArt("TOP.ANS", 0);
  EXPECT_EQ(m.line.sent,
            "\x1b[0;1;33;40mTOP.ANS \x1b[0;1;5;31;40mNOT\x1b[0;1;33;40m Found!\x07\r\n");
  EXPECT_EQ(ScreenRow(1), "TOP.ANS NOT Found!");
  ExpectCell(1, 1, 'T', 14, 0);
  // The name and its blank fill columns 1 to 8, so NOT starts at 9; 28 is red 4 plus 8 for bold
  // and 16 for blink.
  ExpectCell(1, 9, 'N', 28, 0);
  // The yellow code comes before the blank in " Found!", so that blank must not blink.
  ExpectCell(1, 12, ' ', 14, 0);
  // The colour stays yellow afterwards; the local speaker stays silent.
  EXPECT_EQ(m.screen().Fore(), 14);
  EXPECT_EQ(m.screen().Row(), 2);
  EXPECT_EQ(m.screen().Bells(), 0);
}

TEST_F(ShowArtTest, MissingFileWithoutAnsiIsPlainText) {
  DoorSession.AnsiOn = 0;
  ShowArt("TOP.ASC", 0);
  // With AnsiOn at 0 AnsiColor gives an empty string, so the colour codes vanish while the bell
  // and line end stay.
  EXPECT_EQ(m.line.sent, "TOP.ASC NOT Found!\x07\r\n");
}

TEST_F(ShowArtTest, UnreadableFileIsReportedMissing) {
  testing::PermissionsBind bind;
  ASSERT_EQ(bind.problem(), "");
  dir.Write("TOP.ANS", "secret\r\n");
  ASSERT_EQ(chmod((dir.path() + "/TOP.ANS").c_str(), 0), 0);
  ShowArt("TOP.ANS", 0);
  EXPECT_EQ(ScreenRow(1), "TOP.ANS NOT Found!");
  EXPECT_EQ(m.line.sent.find("secret"), std::string::npos);
}

TEST_F(ShowArtTest, EmptyFileIsDeletedAndReportedMissing) {
  dir.Write("BOT.ANS", "");
  ShowArt("BOT.ANS", 0);
  // Showing a zero-byte file has a side effect on the disk, so the file is checked as well as the
  // message.
  EXPECT_FALSE(dir.Exists("BOT.ANS"));
  EXPECT_EQ(ScreenRow(1), "BOT.ANS NOT Found!");
}

TEST_F(ShowArtTest, CallerGetsTheBytesWithCrLfLineEnds) {
  struct Case {
    const char* what;
    std::string file;
    std::string sent;
  };
  // In the LF LF case the first LF completes the CR and Fill clears its flag, so the second opens
  // the next line. A file holding just Ctrl-Z is at its end before any line is shown, so not even
  // CR LF goes out. The last row gives explicit lengths because its leading NUL would otherwise
  // end the string.
  const Case cases[] = {
      {"CR LF lines", "\x1b[1;31mHello\r\nWorld\r\n", "\x1b[1;31mHello\r\nWorld\r\n"},
      {"last line without CR", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"CR alone ends a line", "a\rb\r", "a\r\nb\r\n"},
      {"LF alone stays in the line", "a\nb\r\nc", "a\nb\r\nc\r\n"},
      {"LF LF after CR: the second stays", "a\r\n\nb", "a\r\n\nb\r\n"},
      {"empty lines", "a\r\n\r\n\r\nb\r\n", "a\r\n\r\n\r\nb\r\n"},
      {"nothing after Ctrl-Z", "one\r\n\x1aSAUCE00 record", "one\r\n"},
      {"Ctrl-Z inside a line", "one\r\ntw\x1ao\r\n", "one\r\ntw\r\n"},
      {"only Ctrl-Z", "\x1a\r\nx", ""},
      {"colour codes are not interpreted", CodedColor('5') + "x\r\n", CodedColor('5') + "x\r\n"},
      {"every other byte unchanged", std::string("\x00\x07\x08\x0c\xb3\xdb\xff", 7),
       std::string("\x00\x07\x08\x0c\xb3\xdb\xff\r\n", 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("ART.ANS", c.file);
    // Sent bytes pile up across calls, so each case starts from an empty record.
    m.line.sent.clear();
    ShowArt("ART.ANS", 0);
    EXPECT_EQ(m.line.sent, c.sent);
  }
}

TEST_F(ShowArtTest, LinesLongerThanABlockArriveWhole) {
  // A CR LF split across reads, and a line of 100000 bytes without a CR.
  std::string first(4095, 'x');
  // Longer than the 65536-byte block, so NextPiece returns at least once without the line's end,
  // and CR LF must still come just once, after the last piece.
  std::string second(100000, 'y');
  dir.Write("BIG.ANS", first + "\r\n" + second);
  ShowArt("BIG.ANS", 0);
  EXPECT_EQ(m.line.sent, first + "\r\n" + second + "\r\n");
}

TEST_F(ShowArtTest, LineFeedAfterCrInTheNextBlockIsDropped) {
  std::string first(4096 * 2 - 1, 'x');
  dir.Write("EDGE.ANS", first + "\r\nz");
  ShowArt("EDGE.ANS", 0);
  EXPECT_EQ(m.line.sent, first + "\r\nz\r\n");
}

TEST_F(ShowArtTest, LocalScreenDrawsTheArt) {
  dir.Write("TOP.ANS",
            "\x1b[0;1;33;44mTop\x1b[0m line\r\n"
            "\x1b[3;10H\x1b[32mgreen\r\n"
            "a\nb\r\n");
  ShowArt("TOP.ANS", 0);
  EXPECT_EQ(ScreenRow(1), "Top line");
  // The file uses ANSI's colour numbers and the cell the PC's: bold 33 becomes 14, and 44 becomes
  // 1.
  ExpectCell(1, 1, 'T', 14, 1);
  ExpectCell(1, 4, ' ', 7, 0);
  EXPECT_EQ(ScreenRow(3), "         green");
  ExpectCell(3, 10, 'g', 2, 0);
  // The LF inside the third line starts a new local line too.
  EXPECT_EQ(ScreenRow(4), "a");
  EXPECT_EQ(ScreenRow(5), "b");
  // "green" is on row 3, "a" on 4 and "b" on 5, and the last line end moves to 6.
  EXPECT_EQ(m.screen().Row(), 6);
  EXPECT_EQ(m.screen().Col(), 1);
}

TEST_F(ShowArtTest, NothingAfterCtrlZReachesTheLocalScreen) {
  dir.Write("TOP.ANS", "art\r\n\x1aSAUCE00 record");
  ShowArt("TOP.ANS", 0);
  EXPECT_EQ(ScreenRow(1), "art");
  EXPECT_EQ(ScreenRow(2), "");
}

// The first file stops inside an escape sequence and the second supplies its final "m". Were the
// state reset between files, that "m" would be drawn as text; instead X appears in bold red, 4 + 8
// = 12, on the row after the first file's line end.
TEST_F(ShowArtTest, InterpreterStateCarriesFromFileToFile) {
  dir.Write("A.ANS", "\x1b[1;31");
  dir.Write("B.ANS", "mX");
  ShowArt("A.ANS", 0);
  ShowArt("B.ANS", 0);
  ExpectCell(2, 1, 'X', 12, 0);
}

TEST_F(ShowArtTest, FileNameMatchesWithoutRegardToCase) {
  dir.Write("top.ans", "art\r\n");
  ShowArt("TOP.ANS", 0);
  EXPECT_EQ(m.line.sent, "art\r\n");
}

TEST_F(ShowArtTest, SpaceBarIsEatenButIgnoredWhenNotAbortable) {
  dir.Write("TOP.ANS", "one\r\ntwo\r\n");
  m.keyboard.Push(" ");
  ShowArt("TOP.ANS", 0);
  EXPECT_EQ(m.line.sent, "one\r\ntwo\r\n");
  EXPECT_TRUE(m.keyboard.Empty());
}

TEST_F(ShowArtTest, SpaceBeforeTheCallStopsAnAbortableDisplay) {
  dir.Write("TOP.ANS", "one\r\ntwo\r\n");
  m.keyboard.Push(" ");
  ShowArt("TOP.ANS", -1);
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_TRUE(m.keyboard.Empty());
}

TEST_F(ShowArtTest, CallersSpaceStopsAfterTheLinesShown) {
  dir.Write("TOP.ANS", "one\r\ntwo\r\nthree\r\n");
  // The "x" is taken before line one and the space before line two, so exactly one line is shown.
  m.line.Type("x ");
  ShowArt("TOP.ANS", 1);
  EXPECT_EQ(m.line.sent, "one\r\n");
  EXPECT_EQ(ScreenRow(2), "");
}

TEST_F(ShowArtTest, OtherKeysDoNotStopIt) {
  dir.Write("TOP.ANS", "one\r\ntwo\r\n");
  m.line.Type("xy");
  ShowArt("TOP.ANS", -1);
  EXPECT_EQ(m.line.sent, "one\r\ntwo\r\n");
}

TEST_F(ShowArtTest, OneKeyIsPolledPerLineAndOneAtTheEnd) {
  dir.Write("TOP.ANS", "one\r\ntwo\r\n");
  m.line.Type("abcde");
  ShowArt("TOP.ANS", 0);
  // Two lines, then the poll that finds the end of the file.
  EXPECT_EQ(m.line.input.size(), 2u);
  EXPECT_EQ(m.line.sent, "one\r\ntwo\r\n");
}

TEST_F(ShowArtTest, LostCarrierEndsTheDoorBeforeTheFirstLine) {
  dir.Write("TOP.ANS", "one\r\n");
  m.line.carrier = false;
  auto code = m.RunUntilExit([] { ShowArt("TOP.ANS", 0); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(m.line.sent, "");
  EXPECT_NE(ScreenRow(1), "one");
}

TEST_F(ShowArtTest, LocalSessionDrawsAndSendsNothing) {
  DoorSession.LocalOnly = -1;
  dir.Write("TOP.ANS", "\x1b[31mred\r\n");
  ShowArt("TOP.ANS", 0);
  EXPECT_EQ(m.line.sent, "");
  ExpectCell(1, 1, 'r', 4, 0);
}

// Here the colour code is turned into its SGR sequence for caller and console alike, whereas the
// screen path passes it on raw.
TEST_F(ShowArtTest, ConsoleModePrintsLinesAsColourCodedText) {
  DoorSession.DirectVideo = 0;
  dir.Write("TOP.ASC", CodedColor('5') + "Hi\r\nthere");
  ShowArt("TOP.ASC", 0);
  EXPECT_EQ(m.console.written, "\x1b[0;32;40mHi\r\nthere\r\n");
  EXPECT_EQ(m.line.sent, "\x1b[0;32;40mHi\r\nthere\r\n");
  EXPECT_EQ(ScreenRow(1), "");
}

TEST_F(ShowArtTest, ConsoleModeNeverCutsAColourCodeFromItsCharacter) {
  DoorSession.DirectVideo = 0;
  // The Ctrl-C is the last byte of the first 64 KiB of the line.
  std::string before(65535, 'a');
  dir.Write("BIG.ASC", before + CodedColor('5') + "b\r\n");
  // The first 65536 bytes end in Ctrl-C, so 65535 are printed and the Ctrl-C waits in pending for
  // its "5".
  ShowArt("BIG.ASC", 0);
  EXPECT_EQ(m.console.written, before + "\x1b[0;32;40mb\r\n");
  EXPECT_EQ(m.line.sent, m.console.written);
}

}  // namespace
}  // namespace door
