#include "door/codec/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/caller_key_cases.h"

namespace door::codec {
namespace {

using testing::Scan;
using testing::ShowKeys;

// Every key `next` gives until it gives none.
template <typename Next>
std::vector<std::string> Collect(Next next) {
  std::vector<std::string> keys;
  // More calls than bytes could ever make keys: a decoder that never runs
  // dry fails here instead of hanging.
  for (int i = 0; i < 1000000; ++i) {
    std::string key = next();
    if (key.empty()) break;
    keys.push_back(key);
  }
  return keys;
}

// Every key that is ready at `now`.
std::vector<std::string> Drain(KeyDecoder& decoder, double now) {
  return Collect([&] { return decoder.Next(now); });
}

// The keys that `bytes` make when they arrive at once and then nothing comes.
std::vector<std::string> Keys(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes, 10.0);
  std::vector<std::string> keys = Drain(decoder, 10.0);
  const std::vector<std::string> later = Drain(decoder, 11.0);
  keys.insert(keys.end(), later.begin(), later.end());
  EXPECT_FALSE(decoder.Holding()) << "bytes left after the wait";
  return keys;
}

// How the bytes reach the decoder: as they come, the door asking for a key
// after each (the sysop's terminal); or found waiting, each key taken as soon
// as its bytes make it whole (the caller's line).
enum class Reading { kAsTheyCome, kFoundWaiting };

// The same bytes arriving one at a time, 1 ms apart; then the pause.
std::vector<std::string> KeysByteByByte(const std::string& bytes,
                                        Reading reading = Reading::kAsTheyCome) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  double now = 10.0;
  for (char c : bytes) {
    std::vector<std::string> got;
    if (reading == Reading::kFoundWaiting) {
      decoder.FeedWaiting(std::string_view(&c, 1), now);
      got = Collect([&] { return decoder.NextWhole(); });
    } else {
      decoder.Feed(std::string_view(&c, 1), now);
      got = Drain(decoder, now);
    }
    keys.insert(keys.end(), got.begin(), got.end());
    now += 0.001;
  }
  const std::vector<std::string> later = Drain(decoder, now + 1.0);
  keys.insert(keys.end(), later.begin(), later.end());
  EXPECT_FALSE(decoder.Holding()) << "bytes left after the wait";
  return keys;
}

struct Mapping {
  const char* sequence;
  int scan_code;
};

// Every sequence the decoder knows, with the PC key it stands for.
// clang-format off
constexpr Mapping kMappings[] = {
    {"\x1b[A", 72},   {"\x1b[B", 80},   {"\x1b[C", 77},   {"\x1b[D", 75},    // arrows
    {"\x1bOA", 72},   {"\x1bOB", 80},   {"\x1bOC", 77},   {"\x1bOD", 75},    // arrows, SS3
    {"\x1b[H", 71},   {"\x1b[1~", 71},  {"\x1b[7~", 71},  {"\x1bOH", 71},    // Home
    {"\x1b[F", 79},   {"\x1b[4~", 79},  {"\x1b[8~", 79},  {"\x1bOF", 79},    // End
    {"\x1b[K", 79},                                                          // End, ANSI-BBS
    {"\x1b[5~", 73},  {"\x1b[6~", 81},                                        // PgUp, PgDn
    {"\x1b[2~", 82},  {"\x1b[3~", 83},                                        // Ins, Del
    {"\x1bOP", 59},   {"\x1bOQ", 60},   {"\x1bOR", 61},   {"\x1bOS", 62},    // F1-F4
    {"\x1b[11~", 59}, {"\x1b[12~", 60}, {"\x1b[13~", 61}, {"\x1b[14~", 62},  // F1-F4
    {"\x1b[[A", 59},  {"\x1b[[B", 60},  {"\x1b[[C", 61},  {"\x1b[[D", 62},   // F1-F4, console
    {"\x1b[[E", 63},  {"\x1b[15~", 63},                                       // F5
    {"\x1b[17~", 64}, {"\x1b[18~", 65}, {"\x1b[19~", 66}, {"\x1b[20~", 67},  // F6-F9
    {"\x1b[21~", 68},                                                         // F10
};
// clang-format on

TEST(KeyDecoder, SaysWhenWhatItHoldsBecomesFinal) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.SecondsToFinal(10.0), KeyDecoder::kNothingHeld);
  decoder.Feed("\x1b", 10.0);
  EXPECT_EQ(decoder.Next(10.01), "");
  EXPECT_NEAR(decoder.SecondsToFinal(10.01), KeyDecoder::kEscapeWaitSeconds - 0.01, 1e-9);
  EXPECT_EQ(decoder.Next(10.0 + KeyDecoder::kEscapeWaitSeconds), "\x1b");
  EXPECT_EQ(decoder.SecondsToFinal(10.1), KeyDecoder::kNothingHeld);
  // A key made final by the bytes after it is there to take at once.
  decoder.Feed("\x1b", 11.0);
  decoder.Feed("a", 12.0);
  EXPECT_EQ(decoder.SecondsToFinal(12.0), 0.0);
}

TEST(KeyDecoder, EverySequenceGivesItsPcKey) {
  for (const Mapping& m : kMappings) {
    const std::vector<std::string> want = {Scan(m.scan_code)};
    EXPECT_EQ(ShowKeys(Keys(m.sequence)), ShowKeys(want)) << "sequence ESC" << (m.sequence + 1);
  }
}

TEST(KeyDecoder, EverySequenceArrivingByteByByteGivesItsPcKey) {
  for (const Mapping& m : kMappings) {
    const std::vector<std::string> want = {Scan(m.scan_code)};
    EXPECT_EQ(ShowKeys(KeysByteByByte(m.sequence)), ShowKeys(want))
        << "sequence ESC" << (m.sequence + 1);
  }
}

TEST(KeyDecoder, SequencesBetweenTypedKeysKeepTheirOrder) {
  const std::vector<std::string> want = {"a", Scan(72), "b", Scan(83), Scan(59), "c"};
  EXPECT_EQ(ShowKeys(Keys("a\x1b[Ab\x1b[3~\x1bOPc")), ShowKeys(want));
  EXPECT_EQ(ShowKeys(KeysByteByByte("a\x1b[Ab\x1b[3~\x1bOPc")), ShowKeys(want));
}

TEST(KeyDecoder, ModifiersGiveThePlainKey) {
  struct Case {
    const char* sequence;
    int scan_code;
  };
  const Case cases[] = {
      {"\x1b[1;5A", 72},   // Ctrl-Up
      {"\x1b[1;2D", 75},   // Shift-Left
      {"\x1b[1;3H", 71},   // Alt-Home
      {"\x1b[5;5~", 73},   // Ctrl-PgUp
      {"\x1b[3;2~", 83},   // Shift-Del
      {"\x1b[15;2~", 63},  // Shift-F5
      {"\x1b[21;5~", 68},  // Ctrl-F10
      {"\x1b[1;2P", 59},   // Shift-F1
      {"\x1b[1;5S", 62},   // Ctrl-F4
      {"\x1bO5P", 59},     // Ctrl-F1 on older terminals
      {"\x1bO2A", 72},     // Shift-Up on older terminals
  };
  for (const Case& c : cases) {
    const std::vector<std::string> want = {Scan(c.scan_code)};
    EXPECT_EQ(ShowKeys(Keys(c.sequence)), ShowKeys(want)) << "sequence ESC" << (c.sequence + 1);
  }
}

TEST(KeyDecoder, DeleteByteIsBackspace) {
  EXPECT_EQ(Keys("\x7f"), std::vector<std::string>{"\x08"});
  EXPECT_EQ(Keys("\x08"), std::vector<std::string>{"\x08"});
}

TEST(KeyDecoder, EveryOtherByteIsAKeyOfItsOwn) {
  for (int b = 0; b < 256; ++b) {
    if (b == 0x1b || b == 0x7f) continue;
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Keys(byte), std::vector<std::string>{byte}) << "byte " << b;
  }
}

TEST(KeyDecoder, LoneEscapeWaitsThenIsKey27) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 10.0);
  EXPECT_EQ(decoder.Next(10.0), "");
  EXPECT_EQ(decoder.Next(10.0 + KeyDecoder::kEscapeWaitSeconds / 2), "");
  EXPECT_TRUE(decoder.Holding());
  EXPECT_EQ(decoder.Next(10.0 + KeyDecoder::kEscapeWaitSeconds), "\x1b");
  EXPECT_FALSE(decoder.Holding());
  EXPECT_EQ(decoder.Next(20.0), "");
}

TEST(KeyDecoder, EscapeThenALateBracketIsTwoKeys) {
  // Esc pressed, then "[" and "A" typed after the pause: no arrow key.
  KeyDecoder decoder;
  decoder.Feed("\x1b", 10.0);
  decoder.Feed("[A", 10.5);
  const std::vector<std::string> want = {"\x1b", "[", "A"};
  EXPECT_EQ(ShowKeys(Drain(decoder, 10.5)), ShowKeys(want));
}

TEST(KeyDecoder, EscapeAndBracketAloneAfterThePauseAreTwoKeys) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[", 10.0);
  EXPECT_EQ(decoder.Next(10.0), "");
  const std::vector<std::string> want = {"\x1b", "["};
  EXPECT_EQ(ShowKeys(Drain(decoder, 11.0)), ShowKeys(want));
  decoder.Feed("\x1bO", 12.0);
  const std::vector<std::string> want_o = {"\x1b", "O"};
  EXPECT_EQ(ShowKeys(Drain(decoder, 13.0)), ShowKeys(want_o));
}

TEST(KeyDecoder, EscapeBeforeAByteNoSequenceStartsWithIsTwoKeys) {
  for (const char* bytes : {"\x1b"
                            "a",
                            "\x1b"
                            "1",
                            "\x1b ", "\x1b\r", "\x1b\x7f"}) {
    const std::string second = bytes[1] == '\x7f' ? "\x08" : std::string(1, bytes[1]);
    const std::vector<std::string> want = {"\x1b", second};
    EXPECT_EQ(ShowKeys(Keys(bytes)), ShowKeys(want)) << "second byte " << int{bytes[1]};
    EXPECT_EQ(ShowKeys(KeysByteByByte(bytes)), ShowKeys(want)) << "second byte " << int{bytes[1]};
  }
}

TEST(KeyDecoder, EscapeOAndAByteThatIsNoKeyAreThreeKeys) {
  for (const char* bytes : {"\x1bOgx", "\x1bOax", "\x1bOZx", "\x1bO~x"}) {
    const std::vector<std::string> want = {"\x1b", "O", std::string(1, bytes[2]), "x"};
    EXPECT_EQ(ShowKeys(Keys(bytes)), ShowKeys(want)) << "sequence ESC" << (bytes + 1);
    EXPECT_EQ(ShowKeys(KeysByteByByte(bytes)), ShowKeys(want)) << "sequence ESC" << (bytes + 1);
  }
}

TEST(KeyDecoder, ApplicationKeypadGivesItsCharacters) {
  const std::vector<std::string> want = {"0", "5", "9", "\r", "*", "+", ",", "-", ".", "/", "="};
  const std::string keypad = "\x1bOp\x1bOu\x1bOy\x1bOM\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX";
  EXPECT_EQ(ShowKeys(Keys(keypad)), ShowKeys(want));
  EXPECT_EQ(ShowKeys(KeysByteByByte(keypad)), ShowKeys(want));
}

TEST(KeyDecoder, TwoEscapesAreTwoKeys) {
  const std::vector<std::string> want = {"\x1b", "\x1b"};
  EXPECT_EQ(ShowKeys(Keys("\x1b\x1b")), ShowKeys(want));
  const std::vector<std::string> then_arrow = {"\x1b", Scan(72)};
  EXPECT_EQ(ShowKeys(Keys("\x1b\x1b[A")), ShowKeys(then_arrow));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  for (const char* bytes : {"\x1b[Z", "\x1b[9~", "\x1b[16~", "\x1b[24~", "\x1b[99999999999999~",
                            "\x1b[?1;2c", "\x1b[<0;12;5M", "\x1b[12;40R", "\x1b[2P", "\x1b[ q",
                            "\x1bO5M", "\x1b[[F", "\x1b[[[", "\x1b[200~"}) {
    const std::vector<std::string> want = {"x"};
    EXPECT_EQ(ShowKeys(Keys(std::string(bytes) + "x")), ShowKeys(want))
        << "sequence ESC" << (bytes + 1);
    EXPECT_EQ(ShowKeys(KeysByteByByte(std::string(bytes) + "x")), ShowKeys(want))
        << "sequence ESC" << (bytes + 1);
  }
}

TEST(KeyDecoder, OverLongSequenceIsDroppedWhole) {
  const std::string params(100, '1');
  const std::vector<std::string> want = {"x"};
  EXPECT_EQ(ShowKeys(Keys("\x1b[" + params + "~x")), ShowKeys(want));
  EXPECT_EQ(ShowKeys(KeysByteByByte("\x1b[" + params + "Ax")), ShowKeys(want));
  EXPECT_EQ(ShowKeys(Keys("\x1bO" + params + "Px")), ShowKeys(want));
  // The bound reached with the final still to come, and just below it.
  const std::string at_bound = "\x1b[" + std::string(KeyDecoder::kMaxSequence - 2, '1');
  EXPECT_EQ(ShowKeys(Keys(at_bound + "~x")), ShowKeys(want));
  EXPECT_EQ(ShowKeys(Keys("\x1b[" + std::string(KeyDecoder::kMaxSequence - 4, '0') + "3~x")),
            ShowKeys(std::vector<std::string>{Scan(83), "x"}));
}

TEST(KeyDecoder, HeldBytesStayBounded) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[", 10.0);
  for (int i = 0; i < 10000; ++i) {
    decoder.Feed("1", 10.0);
    EXPECT_EQ(decoder.Next(10.0), "");
  }
  decoder.Feed("Ax", 10.0);
  EXPECT_EQ(decoder.Next(10.0), "x");
  EXPECT_FALSE(decoder.Holding());
}

TEST(KeyDecoder, AControlByteBreaksASequenceOffAndIsAKey) {
  const std::vector<std::string> want = {"\r"};
  EXPECT_EQ(ShowKeys(Keys("\x1b[1\r")), ShowKeys(want));
  const std::vector<std::string> arrow = {Scan(72)};
  EXPECT_EQ(ShowKeys(Keys("\x1b[1\x1b[A")), ShowKeys(arrow));
  const std::vector<std::string> in_ss3 = {"\x03"};
  EXPECT_EQ(ShowKeys(Keys("\x1bO\x03")), ShowKeys(in_ss3));
}

TEST(KeyDecoder, SequenceCutShortIsDroppedAfterThePause) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1;5", 10.0);
  EXPECT_EQ(decoder.Next(10.0), "");
  EXPECT_EQ(decoder.Next(11.0), "");
  EXPECT_FALSE(decoder.Holding());
  decoder.Feed("A", 12.0);
  EXPECT_EQ(decoder.Next(12.0), "A");
}

TEST(KeyDecoder, GarbageEndsWithNothingHeld) {
  // Random-looking bytes must neither hang nor leave bytes behind.
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 5000; ++i) {
    state = state * 1103515245u + 12345u;
    const int pick = static_cast<int>((state >> 16) % 8);
    garbage += pick < 3   ? '\x1b'
               : pick < 5 ? "[O;1~"[(state >> 8) % 5]
                          : static_cast<char>(state >> 24);
  }
  KeyDecoder decoder;
  decoder.Feed(garbage, 10.0);
  Drain(decoder, 10.0);
  Drain(decoder, 11.0);
  EXPECT_FALSE(decoder.Holding());
}

TEST(KeyDecoder, TodaysTerminalsKeysComeTheSameHoweverTheyAreFed) {
  for (const testing::CallerCase& c : testing::CallerCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShowKeys(Keys(c.bytes)), ShowKeys(c.keys)) << "at once";
    EXPECT_EQ(ShowKeys(KeysByteByByte(c.bytes)), ShowKeys(c.keys)) << "byte by byte";
    EXPECT_EQ(ShowKeys(KeysByteByByte(c.bytes, Reading::kFoundWaiting)), ShowKeys(c.keys))
        << "found waiting";
  }
}

TEST(KeyDecoder, ALoneEscapeFoundWaitingWaitsItsWhileThenIsKey27) {
  const double wait = KeyDecoder::kEscapeWaitSeconds;
  KeyDecoder decoder;
  decoder.FeedWaiting("\x1b", 10.0);
  EXPECT_EQ(decoder.NextWhole(), "");
  EXPECT_EQ(decoder.Next(10.0 + wait * 0.9), "");
  EXPECT_NEAR(decoder.SecondsToFinal(10.0 + wait * 0.9), wait * 0.1, 1e-9);
  EXPECT_EQ(decoder.Next(10.0 + wait), "\x1b");
  EXPECT_EQ(decoder.SecondsToFinal(10.0 + wait), KeyDecoder::kNothingHeld);
  // The rest of a sequence that comes within the while makes it whole.
  decoder.FeedWaiting("\x1b", 20.0);
  EXPECT_EQ(decoder.Next(20.0), "");
  decoder.FeedWaiting("[", 20.0 + wait * 0.9);
  EXPECT_EQ(decoder.NextWhole(), "");
  decoder.FeedWaiting("A", 20.0 + wait * 0.9);
  EXPECT_EQ(decoder.NextWhole(), Scan(72));
  EXPECT_FALSE(decoder.Holding());
}

TEST(KeyDecoder, LateBytesSplitWhatIsHeldOnlyWhenTheyCameLate) {
  // The same bytes, ESC and then "[B" five seconds on: bytes that came late
  // leave the Esc key alone; bytes found waiting may have come at any moment
  // since, so they finish the sequence.
  struct Case {
    const char* what;
    bool found_waiting;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"came late", false, {"\x1b", "[", "B"}},
      {"found waiting", true, {Scan(80)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    auto feed = [&](std::string_view bytes, double now) {
      if (c.found_waiting) {
        decoder.FeedWaiting(bytes, now);
      } else {
        decoder.Feed(bytes, now);
      }
    };
    feed("\x1b", 10.0);
    EXPECT_EQ(decoder.NextWhole(), "") << c.what;
    feed("[B", 15.0);
    EXPECT_EQ(ShowKeys(Drain(decoder, 15.0)), ShowKeys(c.keys)) << c.what;
    EXPECT_FALSE(decoder.Holding()) << c.what;
  }
}

TEST(KeyDecoder, TheWaitStartsAgainAtTheLatestByteFoundWaiting) {
  const double wait = KeyDecoder::kEscapeWaitSeconds;
  KeyDecoder decoder;
  decoder.FeedWaiting("\x1b", 10.0);
  decoder.FeedWaiting("[", 15.0);
  EXPECT_EQ(decoder.Next(15.0 + wait * 0.9), "");
  EXPECT_NEAR(decoder.SecondsToFinal(15.0), wait, 1e-9);
  const std::vector<std::string> want = {"\x1b", "["};
  EXPECT_EQ(ShowKeys(Drain(decoder, 15.0 + wait)), ShowKeys(want));
}

TEST(KeyDecoder, NextWholeNeverFinishesWhatOnlyThePauseWould) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.NextWhole(), "");
  for (const char* held : {"\x1b", "\x1b[", "\x1bO", "\x1b[1;5", "\x1b[["}) {
    decoder.Feed(held, 10.0);
    EXPECT_EQ(decoder.NextWhole(), "") << "held ESC" << (held + 1);
    EXPECT_TRUE(decoder.Holding()) << "held ESC" << (held + 1);
    (void)Drain(decoder, 11.0);
    EXPECT_FALSE(decoder.Holding()) << "held ESC" << (held + 1);
  }
  // A key that later bytes made final is whole already, and comes first.
  decoder.Feed("\x1b", 20.0);
  decoder.Feed("a", 21.0);
  EXPECT_EQ(decoder.NextWhole(), "\x1b");
  EXPECT_EQ(decoder.NextWhole(), "a");
  EXPECT_EQ(decoder.NextWhole(), "");
}

TEST(KeyDecoder, ReleaseGivesTheHeldBytesBackRawAndHoldsNothing) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Release(), "");
  decoder.FeedWaiting("\x1b[1;", 10.0);
  EXPECT_EQ(decoder.NextWhole(), "");
  EXPECT_EQ(decoder.Release(), "\x1b[1;");
  EXPECT_FALSE(decoder.Holding());
  EXPECT_EQ(decoder.SecondsToFinal(10.0), KeyDecoder::kNothingHeld);
  decoder.FeedWaiting("5A", 10.0);
  EXPECT_EQ(ShowKeys(Drain(decoder, 10.0)), ShowKeys({"5", "A"}));
  // The rest of an over-long sequence being thrown away is forgotten too:
  // what comes after the release is read afresh.
  decoder.FeedWaiting("\x1b[" + std::string(KeyDecoder::kMaxSequence, '1'), 20.0);
  EXPECT_EQ(decoder.NextWhole(), "");
  (void)decoder.Release();
  decoder.FeedWaiting("1", 20.0);
  EXPECT_EQ(decoder.NextWhole(), "1");
  // Keys made final before are keys, not bytes: they stay to be taken.
  decoder.Feed("\x1b", 30.0);
  decoder.Feed("\x1b[", 31.0);
  EXPECT_EQ(decoder.Release(), "\x1b[");
  EXPECT_EQ(decoder.Next(31.0), "\x1b");
  EXPECT_EQ(decoder.Next(40.0), "");
}

}  // namespace
}  // namespace door::codec
