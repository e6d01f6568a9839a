/*
 * Runs ShowText on a fake machine: files go into a temporary directory, are shown, and are judged
 * by the exact bytes the caller's line got and by what the sysop's screen holds. The fixture sets
 * up a remote call, so both sides get output. A test that needs a key either queues it on the
 * machine's keyboard beforehand or installs a keyboard that answers only once the door has slept.
 */
#include "door/input/show_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "door/codec/coded_text.h"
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

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Types one key each time the door has slept since the last one: a caller
// who answers every wait, while a display that never waits gets no keys.
class KeyWhileWaiting : public platform::Keyboard {
 public:
  explicit KeyWhileWaiting(testing::FakeClock& clock) : clock_(clock) {}
  std::string ReadKey() override {
    // The sleep count is the only sign of a wait. Several sleeps between two reads still earn one
    // key, and none is given before the first sleep.
    if (clock_.sleeps <= seen_) return {};
    seen_ = clock_.sleeps;
    ++given;
    return "x";
  }
  int given = 0;

 private:
  testing::FakeClock& clock_;
  long seen_ = 0;
};

// Both ends are included. Each line already ends in CR LF, the ending ShowText sends, so the same
// text serves as the file and as the expected output.
std::string NumberedLines(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + "\r\n";
  return text;
}

class ShowTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }

  // A carrier loss that the host program traps and resumes from.
  void DropCarrierTrapped() {
    DoorSession.TrapErrors = -1;
    // Returning from the handler resumes the door: CarrierCheck then gives 0 instead of shutting
    // the door down, and the test can go on to look at the result.
    SetErrorHandler([this](int code) {
      if (code == kErrorCarrierLost) ++carrier_reports;
    });
    m.line.carrier = false;
  }

  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  int carrier_reports = 0;
};

TEST_F(ShowTextTest, PagingPausesAfterEvery23Lines) {
  dir.Write("NEWS.TXT", NumberedLines(1, 50));
  KeyWhileWaiting keys(m.clock);
  platform::InstallKeyboard(&keys);

  ShowText("NEWS.TXT", 0, -1);
  // `keys` is a local object installed by address, so the machine's own keyboard goes back in
  // before it is destroyed.
  platform::InstallKeyboard(&m.keyboard);

  const std::string prompt =
      "\x1b[0m" + std::string(26, ' ') +
      "\x1b[0;1;33;40mPress <\x1b[0;1;5;31;40mANY KEY\x1b[0;1;33;40m> To Continue\x1b[0m";
  // The prompt fills 53 columns, 26 blanks and 27 visible characters; its colour sequences take up
  // none. Each column is rubbed out by backspace, blank, backspace.
  const std::string erase = Repeat("\x08 \x08", 53);
  EXPECT_EQ(m.line.sent, NumberedLines(1, 23) + prompt + erase + NumberedLines(24, 46) + prompt +
                             erase + NumberedLines(47, 50));
  // 50 lines pause after 23 and after 46; the last 4 do not fill a page, so no third key is asked
  // for.
  EXPECT_EQ(keys.given, 2);
  // Each prompt was rubbed out where it stood; the lines follow on.
  EXPECT_EQ(ScreenRow(1), "line 27");
  // The last line end leaves the cursor on row 25, so 24 lines stay in view: 27 to 50.
  EXPECT_EQ(ScreenRow(24), "line 50");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(ScreenRow(r).find("Press"), std::string::npos);
}

TEST_F(ShowTextTest, WithoutPagingTheFileRunsThrough) {
  dir.Write("NEWS.TXT", NumberedLines(1, 50));
  // The name is given in lower case on purpose: the file is found whatever its case.
  ShowText("news.txt", 0, 0);
  EXPECT_EQ(m.line.sent, NumberedLines(1, 50));
  EXPECT_EQ(m.clock.sleeps, 0);
}

TEST_F(ShowTextTest, LinesEndAtCarriageReturnAndCarryColourCodes) {
  struct Case {
    const char* what;
    std::string file;
    std::string sent;
  };
  // clang-format off
  const Case cases[] = {
      {"last line without CR", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"CR alone ends a line", "a\rb\r", "a\r\nb\r\n"},
      {"LF alone stays in the line", "a\nb\r\nc", "a\nb\r\nc\r\n"},
      {"LF LF after CR: the second stays", "a\r\n\nb", "a\r\n\nb\r\n"},
      {"empty lines", "\r\n\r\nz", "\r\n\r\nz\r\n"},
      {"nothing after Ctrl-Z", "a\r\n\x1a" "after\r\n", "a\r\n"},
      {"Ctrl-Z inside a line", "ab\x1a" "cd\r\n", "ab\r\n"},
      {"colour codes work", "\x03" "4Hi\x03" "0!\r\n", "\x1b[0;1;37;44mHi\x1b[0m!\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The cases share one machine, so the bytes of the case before must go first.
    m.line.sent.clear();
    dir.Write("T.TXT", c.file);
    ShowText("T.TXT", 0, 0);
    EXPECT_EQ(m.line.sent, c.sent) << c.what;
  }
  // The cases above have drawn on this screen; after the reset the next line starts at row 1,
  // column 1.
  m.screen().Reset();
  dir.Write("T.TXT", CodedColor('4') + "Hi\r\n");
  ShowText("T.TXT", 0, 0);
  ExpectCell(1, 1, 'H', 15, 1);
  ExpectCell(1, 2, 'i', 15, 1);
  EXPECT_EQ(m.screen().Row(), 2);
  EXPECT_EQ(m.screen().Col(), 1);
}

TEST_F(ShowTextTest, ALongLineGoesWholeAndKeepsACodeAcrossTheReadBlock) {
  // The Ctrl-C is the last byte of the first 4096-byte block, its code
  // character the first of the next.
  const std::string start(4095, 'x');
  // The line is 14098 bytes before its CR, so it runs into a fourth block. Only one line end may
  // come out, however many pieces ShowTextLine prints.
  dir.Write("LONG.TXT", start + CodedColor('4') + "y" + std::string(10000, 'z') + "\r\nend\r\n");
  ShowText("LONG.TXT", 0, 0);
  // Colour 4 has a background: it ends before the line does.
  EXPECT_EQ(m.line.sent,
            start + "\x1b[0;1;37;44my" + std::string(10000, 'z') + "\x1b[0m\r\nend\r\n");
}

TEST_F(ShowTextTest, SpaceStopsOnlyAnAbortableDisplay) {
  dir.Write("T.TXT", "one\r\ntwo\r\n");
  // The space is waiting before the display starts and is seen ahead of the first line, so not
  // even "one" is sent.
  m.keyboard.Push(" ");
  ShowText("T.TXT", -1, 0);
  EXPECT_EQ(m.line.sent, "");

  // Not abortable: the key is eaten all the same, one per line.
  m.keyboard.Push(" ");
  ShowText("T.TXT", 0, 0);
  EXPECT_EQ(m.line.sent, "one\r\ntwo\r\n");
  EXPECT_TRUE(m.keyboard.Empty());
}

TEST_F(ShowTextTest, MissingFileIsReportedInColour) {
  ShowText("HELP.TXT", 0, -1);
  EXPECT_EQ(m.line.sent,
            "\x1b[0;1;33;40mHELP.TXT \x1b[0;1;5;31;40mNOT\x1b[0;1;33;40m Found!\x07\r\n");
  EXPECT_EQ(ScreenRow(1), "HELP.TXT NOT Found!");
  // "HELP.TXT " takes 9 columns, so the N stands in column 10. Its colour 28 is bright red, 12,
  // plus 16 for blinking.
  ExpectCell(1, 10, 'N', 28, 0);
  EXPECT_EQ(m.screen().Fore(), 14);
  // The bell goes to the caller as byte 7 in the text above; the sysop's screen does not sound it.
  EXPECT_EQ(m.screen().Bells(), 0);
}

TEST_F(ShowTextTest, EmptyFileOrDirectoryCountsAsMissing) {
  dir.Write("EMPTY.TXT", "");
  ShowText("EMPTY.TXT", 0, 0);
  // Asking for an empty file also removes it from the directory.
  EXPECT_FALSE(dir.Exists("EMPTY.TXT"));
  EXPECT_EQ(ScreenRow(1), "EMPTY.TXT NOT Found!");

  std::filesystem::create_directory(dir.path() + "/SUB.TXT");
  ShowText("SUB.TXT", 0, 0);
  // The first message ended its own line, so this one stands on row 2.
  EXPECT_EQ(ScreenRow(2), "SUB.TXT NOT Found!");
}

TEST_F(ShowTextTest, OnConsoleDeviceTheConsoleGetsTheCallersBytes) {
  DoorSession.DirectVideo = 0;
  dir.Write("T.TXT", CodedColor('2') + "one\r\ntwo\r\n");
  ShowText("T.TXT", 0, 0);
  EXPECT_EQ(m.line.sent, "\x1b[0;1;33;40mone\r\ntwo\r\n");
  // With DirectVideo off the sysop's side is written as a byte stream, colour sequences included,
  // not drawn cell by cell.
  EXPECT_EQ(m.console.written, m.line.sent);
}

TEST_F(ShowTextTest, StopsWhenTheCarrierIsGone) {
  dir.Write("T.TXT", "one\r\ntwo\r\n");
  DropCarrierTrapped();
  ShowText("T.TXT", 0, 0);
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(ScreenRow(1), "");
  // One report for a two-line file: the display gives up at the first lost carrier instead of
  // raising the error again for the next line.
  EXPECT_EQ(carrier_reports, 1);
}

}  // namespace
}  // namespace door
