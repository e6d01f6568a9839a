#include "door/input/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/input/line_editor.h"
#include "door/input/pause.h"
#include "door/input/prompt.h"
#include "door/link/errors.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

using namespace std::string_literals;

// A memory line that counts every question the door puts to the driver.
class CountingLine : public platform::MemoryLine {
 public:
  bool DataWaiting() override {
    ++calls;
    return MemoryLine::DataWaiting();
  }
  uint8_t ReadByte() override {
    ++calls;
    return MemoryLine::ReadByte();
  }
  bool CarrierLost() override {
    ++calls;
    return MemoryLine::CarrierLost();
  }
  int calls = 0;
};

class KeysTest : public ::testing::Test {
 protected:
  KeysTest() {
    m.GoRemote();
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }

  // Installs a handler that resumes the door and notes each code.
  void TrapAndResume() {
    SetErrorHandler([this](int code) { codes.push_back(code); });
  }

  testing::FakeMachine m;
  std::vector<int> codes;
};

// --- GetKey -------------------------------------------------------------------

TEST_F(KeysTest, LocalOnlySessionNeverTouchesTheDriver) {
  CountingLine line;
  platform::InstallSerial(&line);
  int16_t irq = 0;
  line.OpenPort(1, irq, 8, 0, 38400, 0, 0);
  line.carrier = false;  // a carrier check would end the door
  line.Type("m");
  line.calls = 0;
  DoorSession.LocalOnly = -1;

  EXPECT_EQ(GetKey(), "");
  m.keyboard.Push("a");
  EXPECT_EQ(GetKey(), "a");
  EXPECT_EQ(line.calls, 0);
  EXPECT_EQ(line.input.size(), 1u);
  platform::InstallSerial(&m.line);
}

TEST_F(KeysTest, LocalKeyWinsAndTheCallersByteWaits) {
  m.keyboard.Push("L");
  m.line.Type("R");
  EXPECT_EQ(GetKey(), "L");
  EXPECT_EQ(m.line.input.size(), 1u);
  EXPECT_EQ(GetKey(), "R");
  EXPECT_EQ(GetKey(), "");
}

TEST_F(KeysTest, CallersTerminalSequenceArrivesByteByByte) {
  m.line.Type("\x1b[A");
  EXPECT_EQ(GetKey(), "\x1b");
  EXPECT_EQ(GetKey(), "[");
  EXPECT_EQ(GetKey(), "A");
}

TEST_F(KeysTest, ReceivedNulIsAKeyNotNothing) {
  m.line.Type("\0"s);
  const std::string key = GetKey();
  EXPECT_EQ(key, "\0"s);
  EXPECT_EQ(key.size(), 1u);
}

TEST_F(KeysTest, FunctionKeyPassesUntouchedWhileTrappingIsOff) {
  TrapAndResume();
  DoorSession.FunctionKey = 7;
  m.keyboard.Push("\0\x3b"s);
  EXPECT_EQ(GetKey(), "\0\x3b"s);
  EXPECT_EQ(DoorSession.FunctionKey, 7);
  EXPECT_TRUE(codes.empty());
}

TEST_F(KeysTest, EveryTrappedFunctionKeyReportsItsNumber) {
  TrapAndResume();
  DoorSession.FunctionKeysOn = -1;
  for (int16_t number = 1; number <= 10; ++number) {
    const std::string key = "\0"s + static_cast<char>(58 + number);  // F1 is scan 59
    m.keyboard.Push(key);
    codes.clear();
    EXPECT_EQ(GetKey(), key) << "F" << number;
    EXPECT_EQ(DoorSession.FunctionKey, number) << "F" << number;
    EXPECT_EQ(codes, std::vector<int>{kErrorFunctionKey}) << "F" << number;
  }
}

TEST_F(KeysTest, TrappedF10ThenOrdinaryKeyClearsTheNumber) {
  TrapAndResume();
  DoorSession.FunctionKeysOn = -1;
  m.keyboard.Push("\0\x44"s);
  m.keyboard.Push("x");
  EXPECT_EQ(GetKey(), "\0\x44"s);
  EXPECT_EQ(DoorSession.FunctionKey, 10);
  EXPECT_EQ(GetKey(), "x");
  EXPECT_EQ(DoorSession.FunctionKey, 0);
  EXPECT_EQ(codes, std::vector<int>{kErrorFunctionKey});
}

TEST_F(KeysTest, TrappingIgnoresOtherTwoByteKeysAndTheModem) {
  TrapAndResume();
  DoorSession.FunctionKeysOn = -1;
  DoorSession.FunctionKey = 4;
  // The caller's bytes 0, 59 are two keys from the line, never a function key.
  m.line.Type("\0\x3b"s);
  EXPECT_EQ(GetKey(), "\0"s);
  EXPECT_EQ(GetKey(), "\x3b");
  EXPECT_EQ(DoorSession.FunctionKey, 4);
  for (const std::string& key : {"\0\x48"s /* up */, "\0\x85"s /* F11 */, "\0\x3a"s}) {
    m.keyboard.Push(key);
    EXPECT_EQ(GetKey(), key);
    EXPECT_EQ(DoorSession.FunctionKey, 0);
  }
  EXPECT_TRUE(codes.empty());
}

TEST_F(KeysTest, TrappedFunctionKeyWithoutHandlerStillComesBack) {
  DoorSession.FunctionKeysOn = -1;
  m.keyboard.Push("\0\x3d"s);
  EXPECT_EQ(m.RunUntilExit([] { EXPECT_EQ(GetKey(), "\0\x3d"s); }), std::nullopt);
  EXPECT_EQ(DoorSession.FunctionKey, 3);
}

// --- ModemKey and DrainModemInput -------------------------------------------

TEST_F(KeysTest, ModemKeyReadsOneByteAtATime) {
  m.line.Type("ab");
  EXPECT_EQ(ModemKey(), "a");
  EXPECT_EQ(ModemKey(), "b");
  EXPECT_EQ(ModemKey(), "");
}

TEST_F(KeysTest, LostCarrierEndsTheDoorFromAKeyPoll) {
  m.line.carrier = false;
  m.line.Type("a");
  EXPECT_EQ(m.RunUntilExit([] { (void)GetKey(); }), 0);
  EXPECT_EQ(testing::ScreenRow(2), std::string(29, ' ') + "(**CARRIER DROPPED**)");
}

TEST_F(KeysTest, TrappedLostCarrierLeavesTheDriverAlone) {
  TrapAndResume();
  DoorSession.TrapErrors = -1;
  m.line.carrier = false;
  m.line.Type("a");
  EXPECT_EQ(ModemKey(), "");
  EXPECT_EQ(m.line.input.size(), 1u);
  EXPECT_EQ(codes, std::vector<int>{kErrorCarrierLost});
}

TEST_F(KeysTest, DrainTakesEverythingWaitingInOrder) {
  EXPECT_EQ(DrainModemInput(), "");
  m.line.Type("hello\0\xff"s);
  EXPECT_EQ(DrainModemInput(), "hello\0\xff"s);
  EXPECT_EQ(DrainModemInput(), "");
}

TEST_F(KeysTest, DrainOfAFloodedLineStopsAt64KiB) {
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += static_cast<char>('a' + i % 26);
  m.line.Type(flood);
  const std::string first = DrainModemInput();
  EXPECT_EQ(first, flood.substr(0, 65536));
  EXPECT_EQ(DrainModemInput(), flood.substr(65536));
}

TEST_F(KeysTest, DrainEndsTheDoorWhenCarrierIsGone) {
  m.line.Type("abc");
  m.line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { (void)DrainModemInput(); }), 0);
}

// --- EraseChars -------------------------------------------------------------

TEST_F(KeysTest, EraseOfZeroOrLessOutputsNothing) {
  m.screen().Write("abc");
  const platform::Frame before = m.screen().frame();
  for (int16_t count : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    EraseChars(count);
    EXPECT_EQ(m.line.sent, "") << count;
    EXPECT_TRUE(m.screen().frame() == before) << count;
  }
  DoorSession.DirectVideo = 0;
  EraseChars(-3);
  EXPECT_EQ(m.console.written, "");
}

TEST_F(KeysTest, EraseThreeInDirectVideoRubsOutThreeColumns) {
  m.screen().Write("abcdef");
  EraseChars(3);
  EXPECT_EQ(m.line.sent, "\b \b\b \b\b \b");
  EXPECT_EQ(m.screen().Col(), 4);
  EXPECT_EQ(testing::ScreenRow(1), "abc");
  EXPECT_EQ(m.console.written, "");
}

TEST_F(KeysTest, EraseOnTheConsoleDeviceGoesToBothSides) {
  DoorSession.DirectVideo = 0;
  EraseChars(2);
  EXPECT_EQ(m.console.written, "\b \b\b \b");
  EXPECT_EQ(m.line.sent, "\b \b\b \b");
}

TEST_F(KeysTest, EraseInColumnOneStaysThereLikeTheCallersTerminal) {
  m.screen().Write("xy");
  m.screen().Locate(1, 1);
  EraseChars(2);
  EXPECT_EQ(m.screen().Row(), 1);
  EXPECT_EQ(m.screen().Col(), 1);
  EXPECT_EQ(testing::ScreenRow(1), " y");
  EXPECT_EQ(m.line.sent, "\b \b\b \b");
}

TEST_F(KeysTest, EraseInTheSysopsOwnSessionSendsNothing) {
  DoorSession.LocalOnly = -1;
  m.screen().Write("ab");
  EraseChars(1);
  EXPECT_EQ(testing::ScreenRow(1), "a");
  EXPECT_EQ(m.line.sent, "");
}

// --- IdleForKey ---------------------------------------------------------------

TEST_F(KeysTest, IdleSleepsATenthOfASecond) {
  const double before = m.clock.now;
  IdleForKey();
  EXPECT_EQ(m.clock.sleeps, 1);
  EXPECT_NEAR(m.clock.now - before, 0.1, 1e-9);
}

// --- Idle limit ---------------------------------------------------------------

TEST(ParseIdleLimit, WholeSecondsOrNoLimit) {
  struct Case {
    const char* text;  // nullptr: unset
    int32_t seconds;
  };
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {" ", 0},
      {"0", 0},
      {"000", 0},
      {"60", 60},
      {"1", 1},
      {" 60 ", 60},
      {"\t30\t", 30},
      {"007", 7},
      {"86400", 86400},                                   // a day: the longest limit
      {"86401", 86400},                                   // longer ones are a day
      {"99999999999999999999999999999999999999", 86400},  // saturates, no overflow
      {"-5", 0},
      {"+5", 0},
      {"10s", 0},
      {"1e3", 0},
      {"6 0", 0},
      {"abc", 0},
      {"0x10", 0},
      {"3.5", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseIdleLimit(c.text), c.seconds) << (c.text ? c.text : "(unset)");
  }
}

// Keys that arrive on the caller's line at given clock readings.
class ScheduledLine : public platform::MemoryLine {
 public:
  explicit ScheduledLine(platform::FakeClock& clock) : clock_(clock) {}
  bool DataWaiting() override {
    if (!polled) {
      polled = true;
      sent_before_waiting = sent;
    }
    while (next_ < due_.size() && due_[next_].first <= clock_.now) Type(due_[next_++].second);
    return MemoryLine::DataWaiting();
  }
  void At(double when, const std::string& bytes) { due_.emplace_back(when, bytes); }

  bool polled = false;
  std::string sent_before_waiting;  // what the prompt showed before it waited

 private:
  platform::FakeClock& clock_;
  std::vector<std::pair<double, std::string>> due_;
  size_t next_ = 0;
};

// A remote door with the sysop's idle limit set, its caller on a line that
// types on schedule.
struct IdleDoor {
  static constexpr int32_t kLimit = 60;

  explicit IdleDoor(int32_t limit = kLimit) : line(m.clock) {
    platform::InstallSerial(&line);
    m.GoRemote();
    int16_t irq = 0;
    line.OpenPort(1, irq, 8, 0, 38400, 0, 0);
    line.SetCarrierMode(1);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    DoorSession.EndTime = 86400 * 3;  // the caller's own time never runs out here
    SetIdleLimitForTest(limit);
    start = m.clock.now;
  }
  // The next door reads the setting afresh, as a new process would.
  ~IdleDoor() { ResetIdleLimitForTest(); }

  testing::FakeMachine m;
  ScheduledLine line;
  double start = 0.0;
};

// Every prompt a caller can walk away from. Each returns what it took, for
// the prompts that were answered.
struct PromptKind {
  const char* name;
  std::function<std::string()> run;
  std::string answer;  // what a caller types to finish it
};

std::vector<PromptKind> AllPrompts() {
  const auto prompted = [](bool watched, int16_t length, std::string allowed) {
    return [=]() mutable {
      std::string result;
      int16_t len = length;
      if (watched) {
        GetInputWatched("", "Well?", result, len, allowed);
      } else {
        GetInput("", "Well?", result, len, allowed);
      }
      return result;
    };
  };
  return {
      {"GetInput line mode", prompted(false, 0, "YyNn"), "y\r"},
      {"GetInput one-key mode", prompted(false, -1, "YyNn"), "y"},
      {"GetInputWatched line mode", prompted(true, 20, ""), "y\r"},
      {"GetInputWatched one-key mode", prompted(true, -1, ""), "y"},
      {"TimedInput",
       [] {
         int16_t length = 10;
         // Its own time-out lies far beyond the limit.
         return TimedInput("", 600, length);
       },
       "y\r"},
      {"Pause",
       [] {
         Pause();
         return std::string("y");
       },
       "y"},
  };
}

// What the caller gets as the door gives up on them.
const std::string kIdleBytes =
    "\r\n"
    "\x1b[0;1;5;31;40mIdle time limit reached; returning you to the BBS.\x1b[0m"
    "\r\n";
const std::string kIdleText = "Idle time limit reached; returning you to the BBS.";

int RowWith(const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (testing::ScreenRow(row) == text) return row;
  }
  return 0;
}

TEST(IdleLimit, EveryPromptEndsTheDoorAfterTheLimitWithoutAKey) {
  for (const PromptKind& kind : AllPrompts()) {
    SCOPED_TRACE(kind.name);
    IdleDoor door;
    EXPECT_EQ(door.m.RunUntilExit([&] { (void)kind.run(); }), 0);

    EXPECT_EQ(door.line.sent, door.line.sent_before_waiting + kIdleBytes);
    EXPECT_GE(door.m.clock.now, door.start + IdleDoor::kLimit);
    EXPECT_LT(door.m.clock.now, door.start + IdleDoor::kLimit + 0.2);
    // The wait slept in tenths of a second, not in a spin.
    EXPECT_LE(door.m.clock.sleeps, IdleDoor::kLimit * 10 + 2);
    // The sysop sees it on the local screen, and the line is handed back.
    EXPECT_NE(RowWith(kIdleText), 0);
    EXPECT_TRUE(door.line.closed);
  }
}

TEST(IdleLimit, LocalSessionEndsToo) {
  IdleDoor door;
  DoorSession.LocalOnly = -1;
  std::string allowed = "YyNn";
  std::string result;
  int16_t length = 0;
  EXPECT_EQ(door.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); }), 0);
  EXPECT_NE(RowWith(kIdleText), 0);
  EXPECT_GE(door.m.clock.now, door.start + IdleDoor::kLimit);
}

TEST(IdleLimit, CountStartsAgainAtEveryKeyTakenOrRefused) {
  // One key every limit-minus-one seconds for ten minutes, then walks away:
  // the door ends one limit after the last key, not before.
  for (const PromptKind& kind : AllPrompts()) {
    if (std::string(kind.name) == "Pause") continue;  // any key ends a pause
    SCOPED_TRACE(kind.name);
    IdleDoor door;
    double at = door.start;
    for (int i = 0; i < 10; ++i) {
      at += IdleDoor::kLimit - 1;
      door.line.At(at, i % 2 == 0 ? "\t" : "\x1b");  // refused everywhere
    }
    EXPECT_EQ(door.m.RunUntilExit([&] { (void)kind.run(); }), 0);
    EXPECT_GE(door.m.clock.now, at + IdleDoor::kLimit);
    EXPECT_LT(door.m.clock.now, at + IdleDoor::kLimit + 0.2);
    EXPECT_EQ(door.line.sent.find(kIdleBytes), door.line.sent.size() - kIdleBytes.size());
  }
}

TEST(IdleLimit, TypingCallerIsNeverEnded) {
  for (const PromptKind& kind : AllPrompts()) {
    SCOPED_TRACE(kind.name);
    IdleDoor door;
    double at = door.start;
    // Pause takes its first key: the caller pressed it just in time.
    const int keys = std::string(kind.name) == "Pause" ? 0 : 12;
    for (int i = 0; i < keys; ++i) {
      at += IdleDoor::kLimit - 1;
      door.line.At(at, "\t");  // refused by every prompt: still a key
    }
    at += IdleDoor::kLimit - 1;
    door.line.At(at, kind.answer);
    std::string got;
    EXPECT_EQ(door.m.RunUntilExit([&] { got = kind.run(); }), std::nullopt);
    EXPECT_EQ(got, "y");
    EXPECT_EQ(door.line.sent.find("Idle"), std::string::npos);
    EXPECT_GE(door.m.clock.now, at);
  }
}

TEST(IdleLimit, AcceptedKeysRestartTheCountToo) {
  IdleDoor door;
  double at = door.start;
  for (char c : std::string("hello")) {
    at += IdleDoor::kLimit - 1;
    door.line.At(at, std::string(1, c));
  }
  door.line.At(at + IdleDoor::kLimit - 1, "\r");
  std::string allowed;
  std::string result;
  int16_t length = 0;
  EXPECT_EQ(door.m.RunUntilExit([&] { GetInputWatched("", "Text:", result, length, allowed); }),
            std::nullopt);
  EXPECT_EQ(result, "hello");
}

TEST(IdleLimit, WaitSpanningMidnightStillEnds) {
  IdleDoor door;
  door.m.clock.now = 86400.0 - 30.0;
  door.start = door.m.clock.now;
  std::string allowed = "YyNn";
  std::string result;
  int16_t length = 0;
  EXPECT_EQ(door.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); }), 0);
  EXPECT_LT(door.m.clock.now, door.start + IdleDoor::kLimit + 0.2);
}

// A setting that gives no limit leaves every prompt waiting as long as the
// caller likes: here an hour and a half at the yes/no question.
class NoIdleLimit : public ::testing::Test {
 protected:
  NoIdleLimit() {
    if (const char* v = std::getenv("DOOR_IDLE_LIMIT")) saved_ = v;
  }
  ~NoIdleLimit() override {
    if (saved_) {
      setenv("DOOR_IDLE_LIMIT", saved_->c_str(), 1);
    } else {
      unsetenv("DOOR_IDLE_LIMIT");
    }
    ResetIdleLimitForTest();
  }
  std::optional<std::string> saved_;
};

TEST_F(NoIdleLimit, UnsetZeroOrGarbageNeverEndsAWaitingPrompt) {
  const char* settings[] = {nullptr, "", "0", "garbage", "-60", "60s"};
  for (const char* setting : settings) {
    SCOPED_TRACE(setting ? setting : "(unset)");
    IdleDoor door;
    if (setting) {
      setenv("DOOR_IDLE_LIMIT", setting, 1);
    } else {
      unsetenv("DOOR_IDLE_LIMIT");
    }
    ResetIdleLimitForTest();
    EXPECT_EQ(IdleLimitSeconds(), 0);
    door.line.At(door.start + 5400.0, "y\r");
    std::string allowed = "YyNn";
    std::string result;
    int16_t length = 0;
    EXPECT_EQ(door.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); }),
              std::nullopt);
    EXPECT_EQ(result, "y");
    EXPECT_EQ(door.line.sent.find("Idle"), std::string::npos);
  }
}

TEST_F(NoIdleLimit, SettingIsReadOnceFromTheEnvironment) {
  setenv("DOOR_IDLE_LIMIT", " 300 ", 1);
  ResetIdleLimitForTest();
  EXPECT_EQ(IdleLimitSeconds(), 300);
  // A change after the first reading does not move the limit of a running door.
  setenv("DOOR_IDLE_LIMIT", "5", 1);
  EXPECT_EQ(IdleLimitSeconds(), 300);
  // A limit of a test's own is bounded like a setting.
  SetIdleLimitForTest(1000000);
  EXPECT_EQ(IdleLimitSeconds(), 86400);
  SetIdleLimitForTest(-3);
  EXPECT_EQ(IdleLimitSeconds(), 0);
}

}  // namespace
}  // namespace door
