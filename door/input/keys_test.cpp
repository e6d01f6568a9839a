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
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/fake_machine.h"
#include "testing/globals.h"

namespace door {
namespace {

using namespace std::string_literals;

// A memory line that counts every question the door puts to the driver.
class CountingLine : public testing::MemoryLine {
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

// --- the caller's keys ---------------------------------------------------------

std::string Scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

// Keys readably, for failure messages.
std::string Show(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    text += '[';
    for (unsigned char c : key)
      text += (c >= 0x21 && c < 0x7F) ? std::string(1, c) : "\\" + std::to_string(c);
    text += ']';
  }
  return text;
}

// The keys GetKey gives while the caller's bytes arrive in `pieces`, a
// millisecond apart, the door polling after each; then a second of quiet.
std::vector<std::string> CallerKeysOf(testing::FakeMachine& m,
                                      const std::vector<std::string>& pieces) {
  std::vector<std::string> keys;
  auto collect = [&] {
    // More polls than bytes could make keys: a decoder that never runs dry
    // fails here instead of hanging.
    for (int i = 0; i < 10000; ++i) {
      std::string key = GetKey();
      if (key.empty()) return;
      keys.push_back(key);
    }
  };
  for (const std::string& piece : pieces) {
    m.line.Type(piece);
    collect();
    m.clock.now += 0.001;
  }
  m.clock.now += 1.0;
  collect();
  return keys;
}

struct CallerCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> keys;
  std::string line;  // what the one-liner editor ends with after these and Enter
};

// Byte sequences of today's terminal programs: keys, edits, and the junk
// that a line carries (answers to queries, sequences no key sends).
std::vector<CallerCase> CallerCases() {
  return {
      {"DEL is Backspace", "ab\x7fx", {"a", "b", "\x08", "x"}, "ax"},
      {"Backspace as 8", "ab\x08x", {"a", "b", "\x08", "x"}, "ax"},
      {"arrows",
       "a\x1b[D\x1b[C\x1b[A\x1b[Bz",
       {"a", Scan(75), Scan(77), Scan(72), Scan(80), "z"},
       "az"},
      {"arrows, SS3", "\x1bOD\x1bOCx", {Scan(75), Scan(77), "x"}, "x"},
      {"editing keys",
       "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
       {Scan(71), Scan(79), Scan(71), Scan(79), Scan(73), Scan(81), Scan(82), Scan(83)},
       ""},
      {"function keys",
       "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[[A",
       {Scan(59), Scan(62), Scan(63), Scan(68), Scan(59)},
       ""},
      {"modifiers",
       "\x1b[1;5A\x1b[1;2D\x1b[3;5~\x1b[1;2P\x1bO5Pz",
       {Scan(72), Scan(75), Scan(83), Scan(59), Scan(59), "z"},
       "z"},
      {"keypad in application mode", "\x1bOq\x1bOk\x1bOr", {"1", "+", "2"}, "1+2"},
      {"Esc then a letter", "\x1bz", {"\x1b", "z"}, "z"},
      {"Esc then O and a letter", "\x1bOb", {"\x1b", "O", "b"}, "Ob"},
      {"two Escs then an arrow", "\x1b\x1b[A", {"\x1b", Scan(72)}, ""},
      {"lone Esc last", "hi\x1b", {"h", "i", "\x1b"}, "hi"},
      {"garbage in a sequence", "\x1b[1\x01Z", {"\x01", "Z"}, "Z"},
      {"answers to queries", "h\x1b[?1;2c\x1b[12;40Ri", {"h", "i"}, "hi"},
      {"unknown sequences", "\x1b[24~\x1b[Zq", {"q"}, "q"},
      {"over-long sequence", "\x1b[" + std::string(40, '1') + "Aq", {"q"}, "q"},
      {"text that looks like a sequence",
       "hello[D",
       {"h", "e", "l", "l", "o", "[", "D"},
       "hello[D"},
      {"NUL", "a\0b"s, {"a", "\0"s, "b"}, "ab"},
  };
}

TEST_F(KeysTest, CallersKeysComeWholeHoweverTheyArrive) {
  // Junk between the keys of every case, as a line carries it.
  const std::string junk = "\x1b[12;40R";
  std::string all;
  std::vector<std::string> all_keys;
  for (const CallerCase& c : CallerCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Show(CallerKeysOf(m, {c.bytes})), Show(c.keys)) << "whole";
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      EXPECT_EQ(Show(CallerKeysOf(m, {c.bytes.substr(0, split), c.bytes.substr(split)})),
                Show(c.keys))
          << "split after byte " << split;
    }
    std::vector<std::string> bytes;
    for (char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(Show(CallerKeysOf(m, bytes)), Show(c.keys)) << "byte by byte";
    all += junk + c.bytes;
    all_keys.insert(all_keys.end(), c.keys.begin(), c.keys.end());
  }
  EXPECT_EQ(Show(CallerKeysOf(m, {all + junk})), Show(all_keys)) << "among junk";
  EXPECT_TRUE(m.line.input.empty());
}

TEST_F(KeysTest, CallersKeysGiveTheLineTheyMeant) {
  for (const CallerCase& c : CallerCases()) {
    SCOPED_TRACE(c.what);
    testing::FakeMachine fresh;
    fresh.GoRemote();
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    DoorSession.EndTime = 86400 * 3;
    fresh.line.Type(c.bytes + "\r");
    std::string result = "unchanged";
    int16_t length = 80;
    std::string allowed;
    GetInputWatched("", "", result, length, allowed);
    EXPECT_EQ(result, c.line);
    // Nothing but the line's own characters and its rub-outs was echoed.
    const size_t typed = fresh.line.sent.rfind("\r\n ");
    ASSERT_NE(typed, std::string::npos);
    std::string echoed = fresh.line.sent.substr(typed + 3);
    for (size_t at; (at = echoed.find("\x08 \x08")) != std::string::npos;) {
      echoed.erase(at > 0 ? at - 1 : at, at > 0 ? 4 : 3);
    }
    EXPECT_EQ(echoed, c.line + "\r\n");
  }
}

TEST_F(KeysTest, CallersLoneEscapeWaitsTheSysopKeyboardsShortWhile) {
  const double wait = platform::KeyDecoder::kEscapeWaitSeconds;
  const double start = m.clock.now;
  m.line.Type("\x1b");
  EXPECT_EQ(GetKey(), "");
  m.clock.now = start + wait * 0.9;
  EXPECT_EQ(GetKey(), "");
  m.clock.now = start + wait;
  EXPECT_EQ(GetKey(), "\x1b");
  // The rest of a sequence that comes within the while makes it whole.
  m.line.Type("\x1b");
  EXPECT_EQ(GetKey(), "");
  m.clock.now += wait * 0.9;
  m.line.Type("[A");
  EXPECT_EQ(GetKey(), Scan(72));
  // Bytes that had come while the door was busy elsewhere count as having
  // come together, however late it looks.
  m.line.Type("\x1b");
  EXPECT_EQ(GetKey(), "");
  m.line.Type("[B");
  m.clock.now += 5.0;
  EXPECT_EQ(GetKey(), Scan(80));
}

TEST_F(KeysTest, CallersFunctionKeyIsNeverTrapped) {
  TrapAndResume();
  DoorSession.FunctionKeysOn = -1;
  DoorSession.FunctionKey = 7;
  m.line.Type("\x1bOP\x1b[21~");
  EXPECT_EQ(GetKey(), Scan(59));
  EXPECT_EQ(GetKey(), Scan(68));
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(DoorSession.FunctionKey, 7);
}

TEST_F(KeysTest, CallersKeysLeaveTheRestInTheDriver) {
  m.line.Type("ab\x1b[Acd");
  EXPECT_EQ(GetKey(), "a");
  EXPECT_EQ(m.line.input.size(), 6u);
  EXPECT_EQ(GetKey(), "b");
  EXPECT_EQ(GetKey(), Scan(72));
  EXPECT_EQ(m.line.input.size(), 2u);
}

TEST_F(KeysTest, DrainGivesRawBytesAHeldSequenceFirst) {
  m.line.Type("\x1b[1;");
  EXPECT_EQ(GetKey(), "");
  m.line.Type("5A\x7f");
  EXPECT_EQ(DrainModemInput(), "\x1b[1;5A\x7f");
  EXPECT_EQ(GetKey(), "");
  m.clock.now += 1.0;
  EXPECT_EQ(GetKey(), "");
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

// Keys that arrive on the caller's line at given clock readings.
class ScheduledLine : public testing::MemoryLine {
 public:
  explicit ScheduledLine(testing::FakeClock& clock) : clock_(clock) {}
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
  testing::FakeClock& clock_;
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
  ~IdleDoor() { testing::ResetGlobal("idle limit"); }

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
    // A lone Esc is a key once it is known to be alone: a nap later.
    EXPECT_LT(door.m.clock.now, at + IdleDoor::kLimit + 0.3);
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

// DOOR_IDLE_LIMIT as a test sets it, put back as it was afterwards.
class IdleSetting : public ::testing::Test {
 protected:
  IdleSetting() {
    if (const char* v = std::getenv("DOOR_IDLE_LIMIT")) saved_ = v;
  }
  ~IdleSetting() override {
    if (saved_) {
      setenv("DOOR_IDLE_LIMIT", saved_->c_str(), 1);
    } else {
      unsetenv("DOOR_IDLE_LIMIT");
    }
    testing::ResetGlobal("idle limit");
  }
  static void Set(const char* setting) {
    if (setting) {
      setenv("DOOR_IDLE_LIMIT", setting, 1);
    } else {
      unsetenv("DOOR_IDLE_LIMIT");
    }
    testing::ResetGlobal("idle limit");
  }
  // Waits at the yes/no question until the caller answers `after` seconds
  // in, or the door ends first: the exit code then.
  static std::optional<int> WaitAtTheQuestion(IdleDoor& door, double after) {
    door.line.At(door.start + after, "y\r");
    std::string allowed = "YyNn";
    std::string result;
    int16_t length = 0;
    return door.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); });
  }
  std::optional<std::string> saved_;
};

TEST_F(IdleSetting, RemoteCallerIsSentBackAfterFiveMinutesByDefault) {
  IdleDoor door;
  Set(nullptr);
  EXPECT_EQ(IdleLimitSeconds(), 300);
  EXPECT_EQ(WaitAtTheQuestion(door, 5400.0), 0);
  EXPECT_GE(door.m.clock.now, door.start + 300);
  EXPECT_LT(door.m.clock.now, door.start + 300.2);
  EXPECT_EQ(door.line.sent, door.line.sent_before_waiting + kIdleBytes);
}

TEST_F(IdleSetting, ZeroOrTheSysopsOwnSessionWaitsAsLongAsItTakes) {
  for (const char* setting : {"0", " 0 ", "000"}) {
    SCOPED_TRACE(setting);
    IdleDoor door;
    Set(setting);
    EXPECT_EQ(IdleLimitSeconds(), 0);
    // An hour and a half at the question.
    EXPECT_EQ(WaitAtTheQuestion(door, 5400.0), std::nullopt);
    EXPECT_EQ(door.line.sent.find("Idle"), std::string::npos);
  }
  IdleDoor local;
  DoorSession.LocalOnly = -1;
  Set(nullptr);
  EXPECT_EQ(IdleLimitSeconds(), 0);
  local.m.keyboard.Push("y");
  local.m.keyboard.Push("\r");
  std::string allowed = "YyNn";
  std::string result;
  int16_t length = 0;
  local.m.clock.now += 5400.0;
  EXPECT_EQ(local.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); }),
            std::nullopt);
  EXPECT_EQ(result, "y");
}

TEST_F(IdleSetting, SettingIsReadOnceFromTheEnvironment) {
  Set(" 300 ");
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
