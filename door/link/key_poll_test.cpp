/*
 * Drives the key poll over a fake machine whose keyboard, modem line and clock the tests set by
 * hand, so no test waits in real time. Bytes typed on the line pass through GetKey's decoder,
 * which may hold an unfinished sequence until more bytes come or the clock passes its wait. Local
 * keys skip that path, and they alone set FunctionKey and raise the function key error. The tests
 * compare what comes back with what is still in the driver, which shows how far each call read.
 * Tests that end the door run inside RunUntilExit, which gives the exit code, or nullopt when the
 * code simply returned.
 */
#include "door/link/key_poll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/codec/key_decoder.h"
#include "door/platform/machine.h"
#include "door/platform/wake_deadlines.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/caller_key_cases.h"
#include "testing/counting_line.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

using namespace std::string_literals;
using testing::CallerCase;
using testing::CallerCases;
using testing::Scan;
using testing::ShowKeys;

class KeysTest : public ::testing::Test {
 protected:
  KeysTest() {
    GoRemote(m);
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
  testing::CountingLine line;
  platform::InstallLine(&line);
  line.OpenPort({.port = 1, .speed = 38400});
  line.carrier = false;  // a carrier check would end the door
  line.Type("m");
  // Zeroed after the setup, whose own calls must not count: from here on GetKey alone could raise
  // it.
  line.calls = 0;
  DoorSession.LocalOnly = -1;

  EXPECT_EQ(GetKey(), "");
  m.keyboard.Push("a");
  EXPECT_EQ(GetKey(), "a");
  EXPECT_EQ(line.calls, 0);
  EXPECT_EQ(line.input.size(), 1u);
  // The installed line is a local of this test, so the fixture's line goes back in before the
  // local is destroyed and the machine is left with a dangling pointer. The checks above are
  // EXPECT and not ASSERT, so a failure still gets here.
  platform::InstallLine(&m.line);
}

// One poll gives one key. With a key on both sides the local one comes first and the line is not
// read, so the caller's byte is still in the driver for the second poll.
TEST_F(KeysTest, LocalKeyWinsAndTheCallersByteWaits) {
  m.keyboard.Push("L");
  m.line.Type("R");
  EXPECT_EQ(GetKey(), "L");
  EXPECT_EQ(m.line.input.size(), 1u);
  EXPECT_EQ(GetKey(), "R");
  EXPECT_EQ(GetKey(), "");
}

// --- the caller's keys ---------------------------------------------------------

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
    // A millisecond is far less than the escape wait, so a sequence cut between two pieces is
    // still held when its next piece comes.
    m.clock.now += 0.001;
  }
  // The quiet second has to outlast the escape wait: a lone Escape at the end of the pieces
  // becomes a key only then, and the second collect picks it up.
  m.clock.now += 1.0;
  collect();
  return keys;
}

// Each case runs whole, cut in two at every inner position, and byte by byte; a three-byte arrow
// is cut after byte 1 and after byte 2. The keys must be the same each time, so nothing may depend
// on how the line groups its bytes. The last run joins all the cases with junk before, between and
// after them, and the junk must add no key and spoil no neighbour.
TEST_F(KeysTest, CallersKeysComeWholeHoweverTheyArrive) {
  // Junk between the keys of every case, as a line carries it.
  const std::string junk = "\x1b[12;40R";
  std::string all;
  std::vector<std::string> all_keys;
  for (const CallerCase& c : CallerCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShowKeys(CallerKeysOf(m, {c.bytes})), ShowKeys(c.keys)) << "whole";
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      EXPECT_EQ(ShowKeys(CallerKeysOf(m, {c.bytes.substr(0, split), c.bytes.substr(split)})),
                ShowKeys(c.keys))
          << "split after byte " << split;
    }
    std::vector<std::string> bytes;
    for (char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(ShowKeys(CallerKeysOf(m, bytes)), ShowKeys(c.keys)) << "byte by byte";
    all += junk + c.bytes;
    all_keys.insert(all_keys.end(), c.keys.begin(), c.keys.end());
  }
  EXPECT_EQ(ShowKeys(CallerKeysOf(m, {all + junk})), ShowKeys(all_keys)) << "among junk";
  EXPECT_TRUE(m.line.input.empty());
}

// While an Escape is held, the time it becomes final is a wake deadline, so an idle loop sleeps
// just that long. The deadline is fixed when the byte is read: 0.02 seconds later, 0.02 less is
// left. Once the key is given out the deadline must go, or the loop would keep waking for nothing.
TEST_F(KeysTest, AHeldLoneEscapeIsAMomentOfTheWaitUntilItIsFinal) {
  const double wait = codec::KeyDecoder::kEscapeWaitSeconds;
  EXPECT_EQ(platform::SecondsToNextDeadline(), platform::kNoDeadline);
  m.line.Type("\x1b");
  EXPECT_EQ(GetKey(), "");
  EXPECT_NEAR(platform::SecondsToNextDeadline(), wait, 1e-9);
  m.clock.now += 0.02;
  EXPECT_NEAR(platform::SecondsToNextDeadline(), wait - 0.02, 1e-9);
  m.clock.now += wait;
  EXPECT_EQ(GetKey(), "\x1b");
  EXPECT_EQ(platform::SecondsToNextDeadline(), platform::kNoDeadline);
}

TEST_F(KeysTest, CallersBytesThatCameWhileTheDoorWasBusyCountAsComingTogether) {
  // The driver cannot say when its bytes came: those found waiting finish a
  // held sequence however late the door looks.
  m.line.Type("\x1b");
  EXPECT_EQ(GetKey(), "");
  m.line.Type("[B");
  // Were the held Escape's age judged before the line is read, this poll would give a bare Escape,
  // and then [ and B as two typed keys.
  m.clock.now += 5.0;
  EXPECT_EQ(GetKey(), Scan(80));
  EXPECT_EQ(platform::SecondsToNextDeadline(), platform::kNoDeadline);
}

// The caller's F1 and F10 decode to the same two-byte keys, scans 59 and 68, that trapping acts on
// at the local keyboard. They must come back as plain keys, with no error raised and the old
// FunctionKey of 7 left alone.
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

// GetKey takes no more bytes than its key needs. Of seven bytes, the first key leaves 6, the
// second 5, and the three-byte arrow 2, so a later raw read or drain still finds the rest.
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
  // The drain must also empty the decoder. If a copy of the held bytes stayed behind, they would
  // come out as keys here or after the quiet second below.
  EXPECT_EQ(GetKey(), "");
  m.clock.now += 1.0;
  EXPECT_EQ(GetKey(), "");
}

// An empty string means no key, so a received zero byte has to come back as a string of length 1.
// The s suffix matters: without it the literal would end at its zero and type nothing.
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
    // Emptied on each pass, so the comparison below proves one report per key and not a growing
    // list.
    codes.clear();
    EXPECT_EQ(GetKey(), key) << "F" << number;
    EXPECT_EQ(DoorSession.FunctionKey, number) << "F" << number;
    EXPECT_EQ(codes, std::vector<int>{kErrorFunctionKey}) << "F" << number;
  }
}

// The second key is 0x44, scan 68, and 68 - 58 gives 10. The plain key after it sets the number
// back to 0 without raising an error, so codes still holds just the one entry.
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

// Two sources, two rules: keys from the line leave FunctionKey at 4, while a local key that is not
// F1 to F10 sets it to 0. Scans 58 and 69 sit just outside the trapped range of 59 to 68 and check
// both of its ends.
TEST_F(KeysTest, TrappingIgnoresOtherTwoByteKeysAndTheModem) {
  TrapAndResume();
  DoorSession.FunctionKeysOn = -1;
  DoorSession.FunctionKey = 4;
  // The caller's bytes 0, 59 are two keys from the line, never a function key.
  m.line.Type("\0\x3b"s);
  EXPECT_EQ(GetKey(), "\0"s);
  EXPECT_EQ(GetKey(), "\x3b");
  EXPECT_EQ(DoorSession.FunctionKey, 4);
  for (const std::string& key :
       {"\0\x48"s /* up */, "\0\x85"s /* F11 */, "\0\x3a"s, "\0\x45"s /* just past F10 */}) {
    m.keyboard.Push(key);
    EXPECT_EQ(GetKey(), key);
    EXPECT_EQ(DoorSession.FunctionKey, 0);
  }
  EXPECT_TRUE(codes.empty());
}

TEST_F(KeysTest, TrappedFunctionKeyWithoutHandlerStillComesBack) {
  DoorSession.FunctionKeysOn = -1;
  m.keyboard.Push("\0\x3d"s);
  // The result nullopt shows that the lambda returned: with no handler set, a trapped function key
  // must not end the door as a lost carrier does.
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
  // The notice starts with a new line, which puts it on row 2. It is 21 characters long, and (80 -
  // 21) / 2 rounds down to 29 blanks before it.
  EXPECT_EQ(testing::ScreenRow(2), std::string(29, ' ') + "(**CARRIER DROPPED**)");
}

// With TrapErrors on and a handler that resumes, the poll returns empty instead of ending the
// door. The waiting byte stays unread, and the loss is reported once.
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

// One call takes at most 65536 bytes, so a line that never runs dry cannot hold the door in the
// drain. The other 34464 are not lost; the next call gives them in order.
TEST_F(KeysTest, DrainOfAFloodedLineStopsAt64KiB) {
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += static_cast<char>('a' + i % 26);
  m.line.Type(flood);
  const std::string first = DrainModemInput();
  EXPECT_EQ(first, flood.substr(0, 65536));
  EXPECT_EQ(DrainModemInput(), flood.substr(65536));
}

// Bytes still waiting do not put off the end: the carrier counts before the data.
TEST_F(KeysTest, DrainEndsTheDoorWhenCarrierIsGone) {
  m.line.Type("abc");
  m.line.carrier = false;
  EXPECT_EQ(m.RunUntilExit([] { (void)DrainModemInput(); }), 0);
}

// --- IdleForKey ---------------------------------------------------------------

TEST_F(KeysTest, IdleLooksAgainAfterATenthOnLinesThatCannotWakeIt) {
  const double before = m.clock.now;
  IdleForKey();
  EXPECT_EQ(m.clock.sleeps, 1);
  EXPECT_NEAR(m.clock.now - before, 0.1, 1e-9);
}

}  // namespace
}  // namespace door
