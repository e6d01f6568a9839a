/*
 * Drives the telnet decoder with byte streams and checks both things it gives: keys for the door
 * and reply bytes for the client. Most tests go through Feed, which hands over one byte at a time
 * and gathers the two. Whether Opening ran first matters, since the decoder then takes the
 * client's requests as answers to its own offers.
 */
#include "door/codec/telnet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace door::codec::telnet {
namespace {

using namespace std::string_literals;

struct Decoded {
  std::string keys;     // what reaches the door
  std::string replies;  // what the door answers
};

// The decoder keeps its state between calls, so a stream may be split: WindowReports agrees on the
// option in one call and sends the report in the next.
Decoded Feed(Decoder& decoder, const std::string& bytes) {
  Decoded out;
  for (char c : bytes) {
    const int key = decoder.Take(static_cast<uint8_t>(c), out.replies);
    EXPECT_GE(key, -1);
    EXPECT_LE(key, 255);
    // Tested as an int before narrowing: -1 means no key, while 255 is a real key, and as a char
    // the two would look alike.
    if (key >= 0) out.keys += static_cast<char>(key);
  }
  return out;
}

// Three-byte negotiation commands, written as the tests read them.
std::string Cmd(uint8_t verb, uint8_t option) {
  // The brace list gives exactly three chars, so an option of 0 such as kBinary stays in the
  // string; a C string would end there.
  return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

constexpr uint8_t kBinary = 0;
constexpr uint8_t kTerminalType = 24;

TEST(TelnetDecoder, OpeningOffersEchoAndGoAheadSuppressionAndAsksForTheWindow) {
  Decoder decoder;
  // WILL offers what the door does itself, DO asks it of the client. The strings are compared
  // whole, so the order counts too.
  EXPECT_EQ(decoder.Opening(), Cmd(kWill, kOptionEcho) + Cmd(kWill, kOptionSuppressGoAhead) +
                                   Cmd(kDo, kOptionWindowSize));
}

struct Case {
  const char* what;
  // Decides how the same bytes are read: after the opening, DO echo answers the door's offer and
  // gets no reply; without it, it is a request, answered with WILL echo.
  bool opened;  // the door sent its opening first
  std::string in;
  std::string keys;
  std::string replies;
};

// Rows holding a NUL byte give a length or use the s suffix, as a plain literal would be cut
// there. In ff fa 1f 00 ff x b, the x after IAC ends the subnegotiation and is swallowed, so the
// key is b alone. In CR ff f1 LF the command leaves no trace and the LF still folds into the CR,
// whereas a doubled ff in between is a key and the LF stays.
std::vector<Case> Cases() {
  const std::string x = "x", y = "y";
  std::vector<Case> cases = {
      {"plain text", true, "Y\rhello", "Y\rhello", ""},
      {"IAC IAC is byte 255", true, "a\xff\xffz", "a\xffz", ""},
      {"IAC IAC twice", true, "\xff\xff\xff\xff", "\xff\xff", ""},
      {"IAC IAC then a command", true, "\xff\xff\xff\xf1z", "\xffz", ""},
      {"CR NUL is CR", true, std::string("a\r\0b", 4), "a\rb", ""},
      {"CR LF is CR", true, "a\r\nb", "a\rb", ""},
      {"CR CR LF is two CRs", true, "\r\r\n", "\r\r", ""},
      {"CR then a letter", true, "\rq", "\rq", ""},
      {"LF alone stays", true, "a\nb", "a\nb", ""},
      {"NUL alone stays", true, std::string("a\0b", 3), std::string("a\0b", 3), ""},
      {"CR, a command, LF", true, "\r\xff\xf1\n", "\r", ""},
      {"CR, IAC IAC, LF", true, "\r\xff\xff\n", "\r\xff\n", ""},
      {"the answers to the opening get no reply", true,
       Cmd(kDo, kOptionEcho) + Cmd(kDo, kOptionSuppressGoAhead) + Cmd(kWill, kOptionWindowSize), "",
       ""},
      {"refusals of the opening get no reply", true,
       Cmd(kDont, kOptionEcho) + Cmd(kDont, kOptionSuppressGoAhead) + Cmd(kWont, kOptionWindowSize),
       "", ""},
      {"a request already granted is not answered", true,
       Cmd(kDo, kOptionEcho) + Cmd(kDo, kOptionEcho) + Cmd(kWill, kOptionWindowSize) +
           Cmd(kWill, kOptionWindowSize),
       "", ""},
      {"an option the door does not take is refused once", true,
       Cmd(kDo, kBinary) + Cmd(kDo, kBinary) + Cmd(kWill, kTerminalType) +
           Cmd(kWill, kTerminalType),
       "", Cmd(kWont, kBinary) + Cmd(kDont, kTerminalType)},
      {"the client may not echo, nor ask for the door's window", true,
       Cmd(kWill, kOptionEcho) + Cmd(kDo, kOptionWindowSize), "",
       Cmd(kDont, kOptionEcho) + Cmd(kWont, kOptionWindowSize)},
      {"going off is acknowledged, coming back granted", true,
       Cmd(kDo, kOptionEcho) + Cmd(kDont, kOptionEcho) + Cmd(kDo, kOptionEcho), "",
       Cmd(kWont, kOptionEcho) + Cmd(kWill, kOptionEcho)},
      {"the client's window report going off is acknowledged", true,
       Cmd(kWill, kOptionWindowSize) + Cmd(kWont, kOptionWindowSize) +
           Cmd(kWont, kOptionWindowSize),
       "", Cmd(kDont, kOptionWindowSize)},
      {"refusing what is off says nothing", true, Cmd(kDont, kBinary) + Cmd(kWont, kTerminalType),
       "", ""},
      {"without the opening the door grants what it takes", false,
       Cmd(kDo, kOptionEcho) + Cmd(kDo, kOptionSuppressGoAhead) + Cmd(kWill, kOptionWindowSize), "",
       Cmd(kWill, kOptionEcho) + Cmd(kWill, kOptionSuppressGoAhead) + Cmd(kDo, kOptionWindowSize)},
      {"a window report", true, "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0ok"s, "ok", ""},
      {"a subnegotiation of another option", true, "\xff\xfa\x18\x00xterm\xff\xf0ok"s, "ok", ""},
      {"a subnegotiation cut short by a command", true, "\xff\xfa\x1f\x00\x50\xff\xfb\x18k"s, "k",
       Cmd(kDont, kTerminalType)},
      {"a subnegotiation cut short by a data byte", true, "\xff\xfa\x1f\x00\xffxb"s, "b", ""},
  };
  // Every command without an option: nothing for the keys, nothing to say.
  for (int command : {239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 0, 65, 13}) {
    // With 65 the stream is x, ff, A, y, and the A goes with its IAC. 250 to 254 are left out
    // because more bytes belong to them, and 255 because IAC IAC is data.
    cases.push_back(
        {"a one-byte command", true, x + "\xff" + static_cast<char>(command) + y, "xy", ""});
  }
  return cases;
}

TEST(TelnetDecoder, TableOfStreams) {
  for (const Case& c : Cases()) {
    Decoder decoder;
    // The bytes are dropped, but the call is needed: it leaves the decoder knowing what it has
    // offered.
    if (c.opened) (void)decoder.Opening();
    const Decoded out = Feed(decoder, c.in);
    EXPECT_EQ(out.keys, c.keys) << c.what;
    EXPECT_EQ(out.replies, c.replies) << c.what;
  }
}

TEST(TelnetDecoder, WindowReports) {
  struct Report {
    std::string in;
    std::optional<WindowSize> window;
  };
  // Width then height, high byte first: 01 2c is 256 + 44 = 300 and 00 32 is 50. For 65535 by
  // 65535 the four ff bytes are sent as eight, and the ninth starts the closing IAC SE.
  const Report reports[] = {
      {std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9), WindowSize{80, 24}},
      {std::string("\xff\xfa\x1f\x01\x2c\x00\x32\xff\xf0", 9), WindowSize{300, 50}},
      // A size of 255 comes with its byte doubled.
      {std::string("\xff\xfa\x1f\x00\xff\xff\x00\x18\xff\xf0", 10), WindowSize{255, 24}},
      {std::string("\xff\xfa\x1f\xff\xff\xff\xff\xff\xff\xff\xff\xff\xf0", 13),
       WindowSize{65535, 65535}},
      // Too short, too long, or cut short: no report.
      {std::string("\xff\xfa\x1f\x00\x50\x00\xff\xf0", 8), std::nullopt},
      {std::string("\xff\xfa\x1f\x00\x50\x00\x18\x00\xff\xf0", 10), std::nullopt},
      {std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xfb\x01", 10), std::nullopt},
  };
  for (const Report& r : reports) {
    Decoder decoder;
    (void)decoder.Opening();
    Feed(decoder, Cmd(kWill, kOptionWindowSize));
    EXPECT_TRUE(decoder.ClientUses(kOptionWindowSize));
    Feed(decoder, r.in);
    EXPECT_EQ(decoder.Window(), r.window) << testing::PrintToString(r.in);
  }
  // The last report counts: a client whose window changes says so again.
  Decoder decoder;
  // No opening and no WILL came first, and the reports still count. In the second, 00 61 is 97 and
  // 00 1f is 31, though 1f is also the option's own number.
  Feed(decoder, std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9));
  Feed(decoder, std::string("\xff\xfa\x1f\x00\x61\x00\x1f\xff\xf0", 9));
  EXPECT_EQ(decoder.Window(), (WindowSize{97, 31}));
}

TEST(TelnetDecoder, EndlessSubnegotiationSwallowsOnlyItselfAndKeepsNothing) {
  Decoder decoder;
  std::string replies;
  const std::string start = "\xff\xfa\x18";
  for (char c : start) EXPECT_EQ(decoder.Take(static_cast<uint8_t>(c), replies), -1);
  // A megabyte of payload: none of it a key, none of it kept (the decoder
  // is a fixed-size record), nothing answered.
  for (int i = 0; i < (1 << 20); ++i) {
    // The remainder runs from 0 to 254, so no IAC turns up to end the payload. ASSERT stops at the
    // first wrong byte instead of reporting up to a million.
    ASSERT_EQ(decoder.Take(static_cast<uint8_t>(i % 255), replies), -1) << i;
  }
  EXPECT_EQ(replies, "");
  // Split in two because b, a and c are hex digits and would be read into the escape before them.
  const Decoded after = Feed(decoder,
                             "\xff\xf0"
                             "back");
  EXPECT_EQ(after.keys, "back");
  EXPECT_FALSE(decoder.Window());
}

TEST(TelnetDecoder, EveryByteSurvivesTheEncoderAndDecoder) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string data(static_cast<size_t>(random() % 300), '\0');
    for (char& c : data) {
      c = static_cast<char>(random() % 256);
      if (c == '\r') c = '\n';  // CR folds what follows it: checked above
    }
    std::string wire;
    Encode(data, wire);
    Decoder decoder;
    const Decoded out = Feed(decoder, wire);
    ASSERT_EQ(out.keys, data) << round;
    EXPECT_EQ(out.replies, "");
  }
}

TEST(TelnetDecoder, RandomBytesGiveWellFormedRepliesAndNoStrayCommandByte) {
  std::mt19937 random(1143);
  for (int round = 0; round < 500; ++round) {
    std::string in(static_cast<size_t>(random() % 200), '\0');
    // Mostly telnet's own bytes, so commands are common.
    for (char& c : in)
      c = static_cast<char>(random() % 3 == 0 ? random() % 256 : 240 + random() % 16);
    Decoder decoder;
    const Decoded out = Feed(decoder, in);
    // Each reply is IAC, a verb, an option; never more than one a command.
    ASSERT_EQ(out.replies.size() % 3, 0u);
    size_t commands = 0;
    // An upper bound: it counts any 255 with at least two bytes after it, doubled ones included.
    // One in the last two places cannot finish a three-byte command. Without the cast, ff in a
    // signed char would compare as -1.
    for (size_t i = 0; i + 2 < in.size(); ++i) commands += static_cast<uint8_t>(in[i]) == kIac;
    EXPECT_LE(out.replies.size() / 3, commands);
    for (size_t i = 0; i < out.replies.size(); i += 3) {
      EXPECT_EQ(static_cast<uint8_t>(out.replies[i]), kIac);
      EXPECT_GE(static_cast<uint8_t>(out.replies[i + 1]), kWill);
    }
    // A key 255 only ever comes from IAC IAC.
    size_t doubled = 0;
    // Counts pairs that do not overlap: ff ff ff is one pair, not two. Some may lie inside other
    // commands, so this is a ceiling for the keys, not their exact number.
    for (size_t i = 0; i + 1 < in.size(); ++i) {
      if (static_cast<uint8_t>(in[i]) == kIac && static_cast<uint8_t>(in[i + 1]) == kIac) {
        ++doubled;
        ++i;
      }
    }
    size_t keys_255 = 0;
    for (char c : out.keys) keys_255 += static_cast<uint8_t>(c) == kIac;
    EXPECT_LE(keys_255, doubled);
  }
}

TEST(TelnetEncode, DoublesEvery255AndNothingElse) {
  std::string out;
  // The literal is split so that b is not read into the hex escape. Five bytes with three 255s
  // become eight.
  Encode(std::string("a\xff"
                     "b\xff\xff",
                     5),
         out);
  EXPECT_EQ(out, std::string("a\xff\xff"
                             "b\xff\xff\xff\xff",
                             8));
  // CR and NUL are among these: Encode adds nothing after a CR.
  for (int byte = 0; byte < 255; ++byte) {
    std::string one;
    Encode(std::string(1, static_cast<char>(byte)), one);
    EXPECT_EQ(one, std::string(1, static_cast<char>(byte))) << byte;
  }
}

}  // namespace
}  // namespace door::codec::telnet
