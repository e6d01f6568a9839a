/*
 * Runs Pause() against a fake machine and checks what the caller received, what the local screen
 * shows and which keys are left over. Local keys come from a scripted keyboard, whose hook runs
 * inside each poll; that is the moment to look at the prompt, since Pause() rubs it out before it
 * returns. Rub-outs are counted in bytes on the line, carrier losses are set off at a chosen poll,
 * and RunUntilExit tells a door that ended from a pause that returned.
 */
#include "door/input/pause.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/link/key_poll.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

using namespace std::string_literals;

// 28 visible characters after the colour code. Centring puts 25 blanks before them, so the prompt
// fills 25 + 28 = 53 columns.
const std::string kBoardPrompt =
    "\x03"
    "5Press (Enter) to continue...";
// Has to match the default in pause.cpp byte for byte, because the tests compare PausePrompt with
// it. Its 27 visible characters follow 26 blanks, which makes 53 columns again.
const std::string kDefaultPrompt =
    "\x03"
    "2Press <\x03"
    "6ANY KEY\x03"
    "2> To Continue\x03"
    "0";

// Three bytes a column: back, blank, back. 53 columns therefore make the 159 bytes that the tests
// below count.
std::string RubOut(int columns) {
  std::string bytes;
  for (int i = 0; i < columns; ++i) bytes += "\b \b";
  return bytes;
}

// No key for the first polls, then whatever `on_poll` does (it may type,
// drop the carrier, or look at the screen).
class SlowKeyboard : public platform::Keyboard {
 public:
  // Counts before it calls the hook, so the first poll is number 1 and a hook that drops the
  // carrier at poll 3 has let two polls go by.
  std::string ReadKey() override {
    ++polls;
    return on_poll ? on_poll(polls) : std::string();
  }
  std::function<std::string(int poll)> on_poll;
  int polls = 0;
};

class PauseTest : public ::testing::Test {
 protected:
  PauseTest() {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }
  testing::FakeMachine m;
};

TEST_F(PauseTest, BoardPromptIsCentredAndRubbedOut) {
  DoorSession.PausePrompt = kBoardPrompt;
  std::string shown;
  SlowKeyboard keys;
  // Pause() polls only after printing the prompt and before rubbing it out, so the hook is where
  // the full row can still be read.
  keys.on_poll = [&](int) {
    shown = platform::Screen().RowText(1);
    return "\r";
  };
  platform::InstallKeyboard(&keys);
  Pause();

  EXPECT_EQ(shown, std::string(25, ' ') + "Press (Enter) to continue..." + std::string(27, ' '));
  EXPECT_EQ(m.line.sent, "\x1b[0m" + std::string(25, ' ') + "\x1b[0;32;40m" +
                             "Press (Enter) to continue..." + RubOut(53));
  // No backspace occurs in the prompt itself, so the first one marks where the rub-out begins.
  const std::string prompt_bytes = m.line.sent.substr(0, m.line.sent.find('\b'));
  EXPECT_EQ(m.line.sent.size() - prompt_bytes.size(), 159u);
  // The line is blank again, the cursor back in its first column.
  EXPECT_EQ(testing::ScreenRow(1), "");
  EXPECT_EQ(m.screen().Row(), 1);
  EXPECT_EQ(m.screen().Col(), 1);
  EXPECT_EQ(DoorSession.PausePrompt, kBoardPrompt);
}

// The default is stored in the session record, not just printed, so a second Pause() finds it
// there and prints the same bytes.
TEST_F(PauseTest, EmptyPromptGetsTheDefaultAndKeepsIt) {
  m.line.Type("x");
  Pause();
  EXPECT_EQ(DoorSession.PausePrompt, kDefaultPrompt);
  EXPECT_EQ(m.line.sent, "\x1b[0m" + std::string(26, ' ') + "\x1b[0;1;33;40m" + "Press <" +
                             "\x1b[0;1;5;31;40m" + "ANY KEY" + "\x1b[0;1;33;40m" + "> To Continue" +
                             "\x1b[0m" + RubOut(53));

  // The next pause shows the same text without being told again.
  m.line.sent.clear();
  m.line.Type("y");
  Pause();
  EXPECT_EQ(DoorSession.PausePrompt, kDefaultPrompt);
  // Position 4 is right after the four bytes of the colour 0 sequence that opens the output.
  EXPECT_EQ(m.line.sent.find(std::string(26, ' ') + "\x1b[0;1;33;40mPress <"), 4u);
}

TEST_F(PauseTest, LeadingBlanksAreDrawnInColourZero) {
  // A colour that would show up in the blanks if Pause() did not switch to colour 0 before
  // printing them.
  m.screen().SetColor(14, 1);
  DoorSession.PausePrompt = kBoardPrompt;
  SlowKeyboard keys;
  codec::Cell blank, text;
  keys.on_poll = [&](int) {
    blank = platform::Screen().frame().at(1, 1);
    // Column 26 holds the first letter, after the 25 blanks.
    text = platform::Screen().frame().at(1, 26);
    return "x";
  };
  platform::InstallKeyboard(&keys);
  Pause();
  EXPECT_EQ(blank, (codec::Cell{' ', 7, 0}));
  EXPECT_EQ(text, (codec::Cell{'P', 2, 0}));
}

// A NUL byte and a two-byte local key count as keys too, because Pause() asks only whether
// GetKey() returned an empty string.
TEST(PauseKeys, AnyKeyEndsItAndIsUsedUp) {
  struct Case {
    const char* what;
    std::string local;   // pushed on the sysop's keyboard
    std::string remote;  // typed by the caller
  };
  const std::vector<Case> cases = {
      {"Enter", "", "\r"},
      {"a letter", "", "x"},
      {"a control byte", "", "\x1b"},
      {"a NUL from the line", "", "\0"s},
      {"a local letter", "q", ""},
      {"local F1, trapping off", "\0\x3b"s, ""},
  };
  for (const Case& c : cases) {
    testing::FakeMachine m;
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.PausePrompt = kBoardPrompt;
    if (!c.local.empty()) m.keyboard.Push(c.local);
    m.line.Type(c.remote);
    Pause();
    EXPECT_EQ(m.line.sent.substr(m.line.sent.size() - 159), RubOut(53)) << c.what;
    // An empty poll here shows that the whole key was taken, both bytes of F1 included.
    EXPECT_EQ(GetKey(), "") << c.what;
  }
}

// Pause() takes one key and does not flush the line: "a" ends the wait and "b" stays for the next
// reader.
TEST_F(PauseTest, SecondQuickKeyWaitsForTheNextPrompt) {
  m.line.Type("ab");
  Pause();
  EXPECT_EQ(GetKey(), "b");
  EXPECT_EQ(GetKey(), "");
}

// Polls 1 to 29 find nothing and nap once each; poll 30 brings the key and returns without a nap.
TEST_F(PauseTest, WaitingSleepsBetweenEmptyPolls) {
  SlowKeyboard keys;
  keys.on_poll = [](int poll) { return poll == 30 ? "k"s : ""s; };
  platform::InstallKeyboard(&keys);
  Pause();
  EXPECT_EQ(m.clock.sleeps, 29);
}

TEST_F(PauseTest, LostCarrierEndsTheDoor) {
  SlowKeyboard keys;
  keys.on_poll = [&](int poll) {
    if (poll == 3) m.line.carrier = false;
    return ""s;
  };
  platform::InstallKeyboard(&keys);
  EXPECT_EQ(m.RunUntilExit([] { Pause(); }), 0);
  EXPECT_EQ(m.line.sent.find('\b'), std::string::npos);
}

// The carrier goes during poll 2, which still returns no key. The next turn of the loop checks the
// carrier before it polls, so Pause() returns with the count at 2 and nothing rubbed out.
TEST_F(PauseTest, TrappedCarrierLossLeavesThePromptStanding) {
  std::vector<int> codes;
  DoorSession.TrapErrors = -1;
  SetErrorHandler([&](int code) { codes.push_back(code); });
  DoorSession.PausePrompt = kBoardPrompt;
  SlowKeyboard keys;
  keys.on_poll = [&](int poll) {
    if (poll == 2) m.line.carrier = false;
    return ""s;
  };
  platform::InstallKeyboard(&keys);
  Pause();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), kErrorCarrierLost);
  EXPECT_EQ(keys.polls, 2);
  EXPECT_EQ(testing::ScreenRow(1), std::string(25, ' ') + "Press (Enter) to continue...");
  EXPECT_EQ(m.line.sent.find('\b'), std::string::npos);
}

// The limit passed 100 seconds ago and the status line is on, yet twenty polls neither end the
// door nor touch row 25.
TEST_F(PauseTest, RunsNoTimeCheckAndDrawsNoStatusLine) {
  DoorSession.EndTime = static_cast<int32_t>(m.clock.now) - 100;
  DoorSession.StatusLineOn = -1;
  DoorSession.UserName = "Ann Caller";
  SlowKeyboard keys;
  keys.on_poll = [](int poll) { return poll == 20 ? "k"s : ""s; };
  platform::InstallKeyboard(&keys);
  EXPECT_EQ(m.RunUntilExit([] { Pause(); }), std::nullopt);
  EXPECT_EQ(testing::ScreenRow(25), "");
  EXPECT_EQ(m.line.sent.find("EXPIRED"), std::string::npos);
}

// Without ANSI no colour sequence is sent, so the output is just 36 blanks, 6 letters and 42
// rub-outs, the same on the console and on the line.
TEST_F(PauseTest, ConsoleDeviceModeRubsOutOnBothSides) {
  DoorSession.DirectVideo = 0;
  DoorSession.AnsiOn = 0;
  DoorSession.PausePrompt = "Hit it";  // 6 visible: 36 blanks
  m.line.Type("x");
  Pause();
  EXPECT_EQ(m.line.sent, std::string(36, ' ') + "Hit it" + RubOut(42));
  EXPECT_EQ(m.console.written, m.line.sent);
}

}  // namespace
}  // namespace door
