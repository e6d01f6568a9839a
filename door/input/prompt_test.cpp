/*
 * Runs GetInput and GetInputWatched against a fake machine, in one-key mode (length -1) and line
 * mode (length 0 or more). Caller keys are typed into the fake line, while local keys come from a
 * scripted keyboard whose hook can act between polls, so a test can drop the carrier or mark the
 * status row at a known poll. The fake clock moves when the prompt naps, which lets time limits
 * run out without real waiting. RunUntilExit gives the exit code when the door ended and nullopt
 * when the prompt returned.
 */
#include "door/input/prompt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "door/input/allowed_keys.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"
#include "testing/trapped_errors.h"

namespace door {
namespace {

using namespace std::string_literals;

// Local keys handed out one per poll, with a hook that runs before each poll
// so a test can act in the middle of a prompt (drop the carrier, mark the
// status row).
class PolledKeyboard : public platform::Keyboard {
 public:
  // The hook runs before the queue is looked at, so a key it pushes is returned by that same poll.
  // An empty string in the queue uses up one poll as "no key".
  std::string ReadKey() override {
    ++polls;
    if (before_poll) before_poll(polls);
    if (keys.empty()) return {};
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }

  std::deque<std::string> keys;
  std::function<void(int poll)> before_poll;
  int polls = 0;
};

class PromptTest : public ::testing::Test {
 protected:
  PromptTest() {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    // An hour ahead, so the watched prompts do not run into the time limit unless a test moves it.
    DoorSession.EndTime = static_cast<int32_t>(m.clock.now) + 3600;
  }

  testing::FakeMachine m;
  std::vector<int> codes;
};

// --- one-key mode ---------------------------------------------------------------

struct OneKeyCase {
  const char* what;
  std::string mask;
  std::string allowed;
  // May begin with keys the set refuses; the last one is the answer.
  std::string typed;  // by the caller
  std::string result;
  // Includes the line end that follows the key or its mask.
  std::string echo;  // what the caller sees after the prompt
  // An empty set comes back filled with the defaults plus backspace and Enter; a given set comes
  // back unchanged in this mode.
  std::string allowed_after;
};

// Enter and backspace do no editing here. With the default set, Enter is returned as "\r" and
// echoed before the line end, hence "\r\r\n"; with the set "12" both are refused like any other
// unlisted key.
TEST(OneKeyMode, TakesTheFirstAllowedKey) {
  const std::vector<OneKeyCase> cases = {
      {"refusals are silent, the answer keeps its case", "", "YyNn", "x\rQn", "n", "n\r\n", "YyNn"},
      {"Enter is an answer from the default set", "", "", "\r", "\r", "\r\r\n",
       DefaultKeys + "\b\r"},
      {"backspace too", "", "", "~\b", "\b", "\b\r\n", DefaultKeys + "\b\r"},
      {"a mask stands in for the key", "*", "YyNn", "Y", "Y", "*\r\n", "YyNn"},
      {"a given set gets no Enter", "", "12", "\r\b2", "2", "2\r\n", "12"},
  };
  for (const OneKeyCase& c : cases) {
    testing::FakeMachine fresh;
    GoRemote(fresh);
    DoorSession.DirectVideo = -1;
    // The extra "z" comes after the answer, so exactly one byte must still be waiting when the
    // prompt returns.
    fresh.line.Type(c.typed + "z");
    std::string result = "before";
    int16_t length = -1;
    std::string allowed = c.allowed;
    GetInput(c.mask, "Well?", result, length, allowed);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(fresh.line.sent, "Well? " + c.echo) << c.what;
    EXPECT_EQ(length, -1) << c.what;
    EXPECT_EQ(allowed, c.allowed_after) << c.what;
    // The keys after the answer are left for the next prompt.
    ASSERT_EQ(fresh.line.input.size(), 1u) << c.what;
  }
}

// Line mode shows the cursor while typing and hides it after Enter; one-key mode does neither, so
// a cursor hidden beforehand stays hidden.
TEST_F(PromptTest, OneKeyModeLeavesTheLocalCursorAlone) {
  m.screen().ShowCursor(false);
  m.line.Type("y");
  std::string result;
  int16_t length = -1;
  std::string allowed = "YyNn";
  GetInput("", "Sure?", result, length, allowed);
  EXPECT_FALSE(m.screen().CursorVisible());
  EXPECT_EQ(testing::ScreenRow(1), "Sure? y");
  EXPECT_EQ(m.screen().Row(), 2);
  EXPECT_EQ(m.screen().Col(), 1);
}

// Both keys start with the NUL that the set contains. Cursor up is refused because its second byte
// is not listed, and F1 is returned as a two-byte answer.
TEST_F(PromptTest, TwoByteLocalKeyNeedsBothBytesInTheSet) {
  m.keyboard.Push("\0\x48"s);  // cursor up: refused
  m.keyboard.Push("\0\x3b"s);  // F1: listed
  std::string result;
  int16_t length = -1;
  std::string allowed = "Qq\0\x3b"s;
  GetInput("", "Key?", result, length, allowed);
  EXPECT_EQ(result, "\0\x3b"s);
}

// --- waiting --------------------------------------------------------------------

TEST_F(PromptTest, WaitingSleepsOnlyWhenNoKeyCame) {
  PolledKeyboard keys;
  platform::InstallKeyboard(&keys);
  keys.before_poll = [&](int poll) {
    // Polls 1 to 49 are empty and poll 50 returns this key: 49 naps of a tenth of a second, 4.9
    // seconds in all.
    if (poll == 50) keys.keys.push_back("y");
  };
  std::string result;
  int16_t length = -1;
  std::string allowed = "YyNn";
  const double start = m.clock.now;
  GetInput("", "?", result, length, allowed);
  EXPECT_EQ(result, "y");
  EXPECT_EQ(m.clock.sleeps, 49);
  EXPECT_NEAR(m.clock.now - start, 4.9, 1e-6);

  // Keys already waiting, refused ones included, are taken without a nap.
  m.clock.sleeps = 0;
  // "x", "x" and "q" are refused and "n" is taken, four keys in a row with no empty poll between
  // them.
  m.line.Type("xxqn");
  GetInput("", "?", result, length, allowed);
  EXPECT_EQ(result, "n");
  // Switches to line mode with the same set: "e" and "s" are not in it, so "yes" and Enter give
  // "y".
  length = 0;
  m.line.Type("yes\r");
  GetInputWatched("", "?", result, length, allowed);
  EXPECT_EQ(result, "y");
  EXPECT_EQ(m.clock.sleeps, 0);
}

// --- the watched variant --------------------------------------------------------

// Marks the status row before every poll and counts the polls that find the
// mark gone, that is, the redraws since the poll before.
class StatusRowWatch {
 public:
  // Takes over the keyboard's before_poll and hands it a pointer to this object, so the watch has
  // to outlive the prompt and must not be copied or moved.
  explicit StatusRowWatch(PolledKeyboard& keys) {
    Mark();
    keys.before_poll = [this](int) { Look(); };
  }
  // Call once more after the prompt returned.
  int Redraws() {
    // The redraw for the last key comes after the last poll, so no hook would see it without this
    // extra look.
    Look();
    return redraws_;
  }

 private:
  // Puts the cursor back where it was, since the prompt goes on echoing from there.
  void Mark() {
    auto& screen = platform::Screen();
    const int row = screen.Row();
    const int col = screen.Col();
    screen.Locate(codec::kScreenRows, 1);
    screen.PutGlyph('#');
    screen.Locate(row, col);
  }
  // Several redraws between two polls count as one, because only the missing mark is noticed. The
  // mark is then set again for the next poll.
  void Look() {
    if (platform::Screen().frame().at(codec::kScreenRows, 1).ch != '#') ++redraws_;
    Mark();
  }
  int redraws_ = 0;
};

class WatchedPromptTest : public PromptTest {
 protected:
  WatchedPromptTest() {
    platform::InstallKeyboard(&keys);
    DoorSession.StatusLineOn = -1;
    DoorSession.UserName = "Ann Caller";
    DoorSession.ProgramName = "Zindo";
  }
  PolledKeyboard keys;
};

// "x" and "Q" are refused and two polls are empty, so only "n" causes a redraw.
TEST_F(WatchedPromptTest, StatusLineRedrawnForEachAcceptedKeyOnly) {
  StatusRowWatch watch(keys);
  keys.keys = {"x", "Q", "", "", "n"};
  std::string result;
  int16_t length = -1;
  std::string allowed = "YyNn";
  GetInputWatched("", "?", result, length, allowed);
  EXPECT_EQ(result, "n");
  // Has to be read before Redraws(), which writes the mark over the first letter of the name.
  EXPECT_EQ(testing::ScreenRow(25).substr(0, 10), "Ann Caller");
  EXPECT_EQ(watch.Redraws(), 1);
}

// "~" and "/" are outside the default set and one poll is empty, which leaves four accepted keys.
// Backspace and Enter count among them although they add no character.
TEST_F(WatchedPromptTest, LineModeRedrawsForEachAcceptedKeyOnly) {
  StatusRowWatch watch(keys);
  keys.keys = {"a", "~", "", "b", "/", "\b", "\r"};
  std::string result;
  int16_t length = 0;
  std::string allowed;
  GetInputWatched("", "Say:", result, length, allowed);
  EXPECT_EQ(result, "a");
  EXPECT_EQ(watch.Redraws(), 4);  // a, b, backspace, Enter
}

// The status line is switched on here, so it is the unwatched call that keeps it from being drawn.
TEST_F(WatchedPromptTest, UnwatchedPromptNeverDrawsTheStatusLine) {
  StatusRowWatch watch(keys);
  keys.keys = {"a", "\r"};
  std::string result;
  int16_t length = 0;
  std::string allowed;
  GetInput("", "Say:", result, length, allowed);
  EXPECT_EQ(result, "a");
  EXPECT_EQ(watch.Redraws(), 0);
}

// Ten empty polls nap a tenth of a second each, so one of the 600 seconds is gone when "y"
// arrives.
TEST_F(WatchedPromptTest, TimeCheckKeepsSecondsLeftCurrent) {
  DoorSession.EndTime = static_cast<int32_t>(m.clock.now) + 600;
  keys.keys = {"", "", "", "", "", "", "", "", "", "", "y"};  // a second of idling
  std::string result;
  int16_t length = -1;
  std::string allowed = "YyNn";
  GetInputWatched("", "?", result, length, allowed);
  EXPECT_EQ(result, "y");
  EXPECT_EQ(DoorSession.SecondsLeft, 599);
}

// A valid answer is already waiting, but the time check follows the poll and ends the door before
// the key can reach the result. Both modes are tried, as each has its own loop around the shared
// key wait.
TEST(GetInputWatched, ExpiredTimeEndsTheDoorFromInsideThePrompt) {
  for (int16_t mode : {int16_t{-1}, int16_t{0}}) {
    testing::FakeMachine fresh;
    GoRemote(fresh);
    DoorSession.DirectVideo = -1;
    DoorSession.EndTime = static_cast<int32_t>(fresh.clock.now) - 1;
    fresh.line.Type("y\r");
    std::string result = "unchanged";
    int16_t length = mode;
    std::string allowed = "YyNn";
    EXPECT_EQ(fresh.RunUntilExit([&] { GetInputWatched("", "?", result, length, allowed); }), 0)
        << mode;
    EXPECT_NE(fresh.line.sent.find("Time Has EXPIRED"), std::string::npos) << mode;
    EXPECT_EQ(result, "unchanged") << mode;
  }
}

// No key ever comes; the naps alone carry the fake clock past the two seconds.
TEST_F(WatchedPromptTest, TimeRunningOutWhileIdleEndsTheDoor) {
  DoorSession.EndTime = static_cast<int32_t>(m.clock.now) + 2;
  std::string result;
  int16_t length = 0;
  std::string allowed;
  EXPECT_EQ(m.RunUntilExit([&] { GetInputWatched("", "?", result, length, allowed); }), 0);
  EXPECT_NE(m.line.sent.find("Time Has EXPIRED"), std::string::npos);
}

// The same expired limit does not stop GetInput: nullopt means that it returned normally, with the
// answer.
TEST_F(PromptTest, UnwatchedPromptIgnoresAnExpiredLimit) {
  DoorSession.EndTime = static_cast<int32_t>(m.clock.now) - 100;
  m.line.Type("n\r");
  std::string result;
  int16_t length = 0;
  std::string allowed = "YyNn\r";
  EXPECT_EQ(m.RunUntilExit([&] { GetInput("", "?", result, length, allowed); }), std::nullopt);
  EXPECT_EQ(result, "n");
}

// --- carrier loss ---------------------------------------------------------------

struct CarrierCase {
  const char* what;
  bool watched;
  // Chooses the mode: -1 for one key, 0 for a line without a guide, 20 for a line under one.
  int16_t length;
};

constexpr CarrierCase kCarrierCases[] = {
    {"one key", false, -1},
    {"one key, watched", true, -1},
    {"line", false, 0},
    {"line, watched", true, 20},
};

TEST(PromptCarrier, LostWhileWaitingEndsTheDoor) {
  for (const CarrierCase& c : kCarrierCases) {
    testing::FakeMachine fresh;
    GoRemote(fresh);
    DoorSession.DirectVideo = -1;
    DoorSession.EndTime = static_cast<int32_t>(fresh.clock.now) + 3600;
    PolledKeyboard keys;
    platform::InstallKeyboard(&keys);
    // Two polls pass with the carrier up, so the loss happens in the middle of the wait and not
    // before the prompt is printed.
    keys.before_poll = [&](int poll) {
      if (poll == 3) fresh.line.carrier = false;
    };
    std::string result = "unchanged";
    int16_t length = c.length;
    std::string allowed;
    const auto code = fresh.RunUntilExit([&] {
      if (c.watched) {
        GetInputWatched("", "?", result, length, allowed);
      } else {
        GetInput("", "?", result, length, allowed);
      }
    });
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_EQ(result, "unchanged") << c.what;
    bool shown = false;
    // Searches the rows above the status line, because the row the message lands on depends on the
    // mode and its guide line.
    for (int row = 1; row <= 24; ++row) {
      shown = shown || testing::ScreenRow(row).find("(**CARRIER DROPPED**)") != std::string::npos;
    }
    EXPECT_TRUE(shown) << c.what;
  }
}

TEST(PromptCarrier, TrappedLossReturnsWithoutAnAnswer) {
  for (const CarrierCase& c : kCarrierCases) {
    testing::FakeMachine fresh;
    GoRemote(fresh);
    DoorSession.DirectVideo = -1;
    DoorSession.EndTime = static_cast<int32_t>(fresh.clock.now) + 3600;
    std::vector<int> seen;
    DoorSession.TrapErrors = -1;
    // The handler only records the code and returns, so the door resumes and the prompt itself has
    // to give up the wait.
    SetErrorHandler([&](int code) { seen.push_back(code); });
    PolledKeyboard keys;
    platform::InstallKeyboard(&keys);
    keys.before_poll = [&](int poll) {
      if (poll == 3) fresh.line.carrier = false;
    };
    std::string result = "unchanged";
    int16_t length = c.length;
    std::string allowed;
    const auto code = fresh.RunUntilExit([&] {
      if (c.watched) {
        GetInputWatched("", "?", result, length, allowed);
      } else {
        GetInput("", "?", result, length, allowed);
      }
    });
    EXPECT_EQ(code, std::nullopt) << c.what;
    // The result is assigned only once there is an answer, so a caller of the prompt that sets it
    // beforehand can tell a lost line from a reply.
    EXPECT_EQ(result, "unchanged") << c.what;
    ASSERT_FALSE(seen.empty()) << c.what;
    EXPECT_EQ(seen.front(), kErrorCarrierLost) << c.what;
    EXPECT_EQ(keys.polls, 3) << c.what;  // no key polled once the line was gone
  }
}

}  // namespace
}  // namespace door
