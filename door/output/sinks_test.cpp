/*
 * Checks how a Sinks value shares output between the caller's line, the console device and the
 * sysop's screen model. Tests set DoorSession flags, call operations on a pair such as DoorConsole
 * or DoorScreen, and compare the bytes recorded by the fake machine's line and console with what
 * the screen shows. The recorders add up output from call to call, so a test that wants one call's
 * share clears them first. The draw callbacks handed to the operations also show when the drawing
 * happens relative to the bytes sent.
 */
#include "door/output/sinks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/codec/coded_text.h"
#include "door/output/text_output.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

using codec::CodedColor;

class SinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::GoRemote(m);
    DoorSession.AnsiOn = -1;
    DoorSession.StatusLineOn = 0;
  }
  testing::FakeMachine m;
};

TEST_F(SinksTest, TheDoorsSysopSideIsTheScreenUnderDirectVideoElseTheConsole) {
  DoorSession.DirectVideo = -1;
  EXPECT_EQ(Sinks::Door().screen(), &platform::Screen());
  EXPECT_EQ(Sinks::Door().ansi(), &AnsiEmulator);
  // Door() is asked again after the flag changes, because the choice of side follows DirectVideo
  // at the time of the call.
  DoorSession.DirectVideo = 0;
  EXPECT_EQ(Sinks::Door().screen(), nullptr);
  // Each half stays what it is whatever DirectVideo says.
  EXPECT_EQ(Sinks::DoorScreen().screen(), &platform::Screen());
  DoorSession.DirectVideo = -1;
  EXPECT_EQ(Sinks::DoorConsole().screen(), nullptr);
}

// One primitive on the door's two pairs: what the caller, the console and the
// screen get.
struct Case {
  const char* what;
  std::function<void(const Sinks&)> call;
  std::string console_caller;  // the caller's share on the console pair
  std::string screen_caller;   // on the screen pair: the bytes as given
  std::string console;         // the console's share on the console pair
  std::string row1;            // row 1 of the screen, on the screen pair
};

TEST_F(SinksTest, EachSideGetsItsShareOnEitherPair) {
  // The returned callback holds a view, not a copy, of the text. That works here because each text
  // passed in is a string literal, which outlives the call.
  const auto write = [](std::string_view text) {
    return [text](codec::LocalScreen& screen) { screen.Write(text); };
  };
  const Case cases[] = {
      {"raw bytes to the caller alone", [](const Sinks& out) { out.ToCaller("a\x0c"); }, "a\x0c",
       "a\x0c", "", ""},
      {"printed text: a form feed is clear and home for an ANSI caller",
       [](const Sinks& out) { out.TextToCaller("a\x0c"); }, "a\x1b[2J\x1b[H", "a\x1b[2J\x1b[H", "",
       ""},
      {"to the sysop alone: the console gets the bytes, the screen the effect",
       [&](const Sinks& out) { out.ToSysop("\x1b[1;1Hbytes", write("drawn")); }, "", "",
       "\x1b[1;1Hbytes", "drawn"},
      {"to both", [&](const Sinks& out) { out.DrawThenSend("xy", write("XY")); }, "xy", "xy", "xy",
       "XY"},
      {"to both, caller first", [&](const Sinks& out) { out.SendThenDraw("xy", write("XY")); },
       "xy", "xy", "xy", "XY"},
      {"the console's share is printed text: a code is its colour",
       [&](const Sinks& out) { out.DrawThenSend("a" + CodedColor('5') + "b", write("ab")); },
       "a\x1b[0;32;40mb", "a" + CodedColor('5') + "b", "a\x1b[0;32;40mb", "ab"},
      {"a code at the end selects nothing",
       [&](const Sinks& out) { out.DrawThenSend("z\x03", write("z")); }, "z", "z\x03", "z", "z"},
      {"on the screen only", [&](const Sinks& out) { out.OnScreenOnly(write("only")); }, "", "", "",
       "only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.line.sent.clear();
    m.console.written.clear();
    // The screen is cleared once per case, not between the pairs: the console pair must leave row
    // 1 blank, so the screen pair still starts on an empty row.
    platform::Screen().ClearAll();
    c.call(Sinks::DoorConsole());
    EXPECT_EQ(m.line.sent, c.console_caller) << "console pair";
    EXPECT_EQ(m.console.written, c.console);
    EXPECT_EQ(platform::Screen().RowText(1), std::string(80, ' '));

    m.line.sent.clear();
    m.console.written.clear();
    c.call(Sinks::DoorScreen());
    EXPECT_EQ(m.line.sent, c.screen_caller) << "screen pair";
    EXPECT_EQ(m.console.written, "");
    // RowText gives the full 80 columns, so the expected text is padded: "drawn" is 5 characters
    // and 75 blanks.
    EXPECT_EQ(platform::Screen().RowText(1), c.row1 + std::string(80 - c.row1.size(), ' '));
  }
}

TEST_F(SinksTest, DrawThenSendDrawsFirstAndSendThenDrawSendsFirst) {
  // A carrier lost in the send ends the door with a message at the cursor:
  // which of the two came first decides where it lands.
  size_t sent_when_drawn = 99;
  const auto note = [&](codec::LocalScreen&) { sent_when_drawn = m.line.sent.size(); };
  Sinks::DoorScreen().DrawThenSend("abc", note);
  EXPECT_EQ(sent_when_drawn, 0u);
  // Without this the second count would include the first three bytes and come to 6.
  m.line.sent.clear();
  Sinks::DoorScreen().SendThenDraw("abc", note);
  EXPECT_EQ(sent_when_drawn, 3u);
}

TEST_F(SinksTest, ALocalSessionSendsNothing) {
  DoorSession.LocalOnly = -1;
  Sinks::DoorScreen().ToCaller("abc");
  Sinks::DoorScreen().TextToCaller("abc");
  SendOneByte('x');
  EXPECT_EQ(m.line.sent, "");
  // With no line in use there is no carrier to lose, so the check passes and local output can go
  // on.
  EXPECT_TRUE(Sinks::DoorScreen().CallerHere());
}

TEST_F(SinksTest, ATrappedCarrierLossPrintsNothingOnTheConsole) {
  DoorSession.TrapErrors = -1;
  int raised = 0;
  SetErrorHandler([&](int) { ++raised; });
  m.line.carrier = false;
  const Sinks out = Sinks::DoorConsole();
  EXPECT_FALSE(out.CallerHere());
  out.DrawThenSend("gone", [](codec::LocalScreen&) {});
  EXPECT_EQ(m.console.written, "");
  EXPECT_EQ(m.line.sent, "");
  // One error for the explicit check and one for DrawThenSend: a failed check is not remembered,
  // and a single operation does not raise twice.
  EXPECT_EQ(raised, 2);
  // The handler refers to the local `raised`, so it must be gone before that variable is.
  SetErrorHandler(nullptr);
}

TEST_F(SinksTest, AScreenOfOnesOwnTakesTheTextAndTheLineGetsNothing) {
  codec::LocalScreen own;
  AnsiState ansi;
  // ANSI and the status line come from this sink itself: SetUp turned DoorSession.StatusLineOn
  // off, yet StatusLineOn() answers true from the last argument.
  const Sinks out = Sinks::ScreenOnly(own, ansi, true);
  EXPECT_TRUE(out.Ansi());
  EXPECT_TRUE(out.StatusLineOn());
  EXPECT_EQ(out.screen(), &own);
  EXPECT_EQ(out.ansi(), &ansi);
  // Even for a door whose caller is on the line without ANSI.
  DoorSession.AnsiOn = 0;
  PrintText(out, CodedColor('4') + "blue");
  NewLine(out);
  PrintText(out, "after");
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(m.console.written, "");
  EXPECT_EQ(platform::Screen().RowText(1), std::string(80, ' '));
  EXPECT_EQ(own.RowText(1).substr(0, 4), "blue");
  // Code 4 is the pair 15 on 1. NewLine finds that background showing on blanks and sets 7 on 0
  // before moving down, which is why "after" is plain on row 2.
  EXPECT_EQ(own.frame().at(1, 1).back, 1);
  // The background ended with its line.
  EXPECT_EQ(own.frame().at(2, 1).ch, 'a');
  EXPECT_EQ(own.frame().at(2, 1).fore, 7);
  EXPECT_EQ(own.frame().at(2, 1).back, 0);
}

}  // namespace
}  // namespace door
