#include "door/input/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace door
