#include "door/platform/telnet_line.h"

#include <gtest/gtest.h>

#include <string>

#include "door/platform/charset_line.h"
#include "testing/memory_line.h"

namespace door::platform {
namespace {

using door::testing::MemoryLine;

using namespace std::string_literals;

const std::string kOpening = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f"s;

// A telnet line over an in-memory line that the test watches.
struct TelnetFixture {
  TelnetFixture() {
    auto memory = std::make_unique<MemoryLine>();
    line = memory.get();
    telnet = MakeTelnetLine(std::move(memory));
  }
  void Open() { ASSERT_EQ(telnet->OpenPort({.port = 1, .speed = 38400}).failure, ""); }
  // Every caller's byte that has arrived.
  std::string Keys() {
    std::string keys;
    while (telnet->DataWaiting()) keys += static_cast<char>(telnet->ReadByte());
    return keys;
  }
  // What the door sent after its opening.
  std::string Replies() const { return line->sent.substr(kOpening.size()); }

  MemoryLine* line = nullptr;
  std::unique_ptr<CallerLine> telnet;
};

// A line that takes only so many bytes more, then refuses, as a line whose
// carrier goes in the middle of a block does.
class ShortLine : public MemoryLine {
 public:
  bool SendByte(uint8_t byte) override {
    if (budget == 0) return false;
    --budget;
    return MemoryLine::SendByte(byte);
  }
  size_t budget = 1000;
};

TEST(TelnetLine, OpeningGoesOutWhenTheLineOpens) {
  TelnetFixture f;
  EXPECT_EQ(f.line->sent, "");
  f.Open();
  EXPECT_TRUE(f.line->open);
  EXPECT_EQ(f.line->sent, kOpening);
  // Reopened, the negotiation starts again.
  f.telnet->ClosePort();
  f.Open();
  EXPECT_EQ(f.line->sent, kOpening + kOpening);
}

TEST(TelnetLine, FailedOpenSaysNothing) {
  TelnetFixture f;
  f.line->open_error = "fd:8: Bad file descriptor";
  EXPECT_EQ(f.telnet->OpenPort({.port = 1, .speed = 38400}).failure, "fd:8: Bad file descriptor");
  EXPECT_EQ(f.line->sent, "");
}

// What a telnet client sends over a call, every kind of command in it.
const std::string kClientStream =
    "\xff\xfd\x01"                          // DO ECHO: the answer to the offer
    "\xff\xfd\x03"                          // DO SGA
    "\xff\xfb\x1f"                          // WILL NAWS
    "\xff\xfa\x1f\x00\x61\x00\x1f\xff\xf0"  // the window: 97 x 31
    "\xff\xfb\x18"                          // WILL TERMINAL-TYPE: refused
    "\xff\xfd\x00"                          // DO BINARY: refused
    "Y\r\x00"                               // Y, Enter as CR NUL
    "\xff\xf1\xff\xf9\xff\xf6"              // NOP, GA, AYT
    "naws test\r\n"                         // a line, Enter as CR LF
    "\xff\xfa\x18\x00xterm\xff\xf0"         // TERMINAL-TYPE IS xterm, unasked
    "\xff\xff"                              // byte 255
    "9\r"s;
const std::string kClientKeys =
    "Y\rnaws test\r\xff"
    "9\r"s;
const std::string kDoorReplies = "\xff\xfe\x18\xff\xfc\x00"s;

TEST(TelnetLine, NoCommandReachesTheDoorAndEachRefusalGoesOutOnce) {
  TelnetFixture f;
  f.Open();
  f.line->Type(kClientStream);
  EXPECT_EQ(f.Keys(), kClientKeys);
  EXPECT_EQ(f.Replies(), kDoorReplies);
}

TEST(TelnetLine, StreamSplitAtEveryByteGivesTheSameKeysAndReplies) {
  for (size_t split = 0; split <= kClientStream.size(); ++split) {
    TelnetFixture f;
    f.Open();
    f.line->Type(kClientStream.substr(0, split));
    std::string keys = f.Keys();
    f.line->Type(kClientStream.substr(split));
    keys += f.Keys();
    EXPECT_EQ(keys, kClientKeys) << "split at " << split;
    EXPECT_EQ(f.Replies(), kDoorReplies) << "split at " << split;
  }
}

TEST(TelnetLine, EveryByte255GoesOutDoubled) {
  TelnetFixture f;
  f.Open();
  f.line->sent.clear();
  EXPECT_TRUE(f.telnet->SendByte(0xFF));
  EXPECT_TRUE(f.telnet->SendByte('A'));
  const std::string art = "\xdb\xff\xfb\x01\xff\xff|"s;
  EXPECT_EQ(f.telnet->SendBytes(art), art.size());
  EXPECT_EQ(f.line->sent,
            "\xff\xff"
            "A\xdb\xff\xff\xfb\x01\xff\xff\xff\xff|"s);
}

TEST(TelnetLine, SendsNothingWithoutCarrierInCarrierModeOne) {
  TelnetFixture f;
  f.Open();
  f.line->sent.clear();
  f.telnet->SetCarrierMode(1);
  f.line->carrier = false;
  EXPECT_TRUE(f.telnet->CarrierLost());
  EXPECT_FALSE(f.telnet->SendByte(0xFF));
  EXPECT_EQ(f.telnet->SendBytes("ab\xff"), 0u);
  EXPECT_EQ(f.line->sent, "");
}

TEST(TelnetLine, HalfADoubled255IsFinishedBeforeAnythingElse) {
  auto memory = std::make_unique<ShortLine>();
  ShortLine* line = memory.get();
  auto telnet = MakeTelnetLine(std::move(memory));
  ASSERT_EQ(telnet->OpenPort({.port = 1, .speed = 38400}).failure, "");
  line->sent.clear();
  // Room for "ab" and the first half of the 255's pair.
  line->budget = 3;
  EXPECT_EQ(telnet->SendBytes("ab\xff"
                              "cd"),
            3u);
  EXPECT_EQ(line->sent, "ab\xff");
  EXPECT_FALSE(telnet->SendByte('c'));
  line->budget = 100;
  EXPECT_TRUE(telnet->SendByte('c'));
  EXPECT_EQ(line->sent,
            "ab\xff\xff"
            "c");
  // Byte by byte too: a 255 whose second half cannot go is still sent.
  line->budget = 1;
  EXPECT_TRUE(telnet->SendByte(0xFF));
  line->budget = 100;
  EXPECT_EQ(telnet->SendBytes("d"), 1u);
  EXPECT_EQ(line->sent,
            "ab\xff\xff"
            "c\xff\xff"
            "d");
}

TEST(TelnetLine, RepliesWaitForAnUnfinishedPair) {
  auto memory = std::make_unique<ShortLine>();
  ShortLine* line = memory.get();
  auto telnet = MakeTelnetLine(std::move(memory));
  ASSERT_EQ(telnet->OpenPort({.port = 1, .speed = 38400}).failure, "");
  line->sent.clear();
  line->budget = 1;
  EXPECT_TRUE(telnet->SendByte(0xFF));
  line->budget = 100;
  line->Type("\xff\xfd\x00"s);  // DO BINARY
  EXPECT_FALSE(telnet->DataWaiting());
  EXPECT_EQ(line->sent, "\xff\xff\xff\xfc\x00"s);
}

TEST(TelnetLine, FloodOfCommandsIsTakenInBoundedPolls) {
  TelnetFixture f;
  f.Open();
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += "\xff\xf1";  // NOP, NOP, ...
  f.line->Type(flood + "k");
  EXPECT_FALSE(f.telnet->DataWaiting());
  EXPECT_FALSE(f.line->input.empty());
  EXPECT_EQ(f.Keys(), "");
  EXPECT_EQ(f.Keys(), "");
  EXPECT_EQ(f.Keys(), "k");
}

TEST(TelnetLine, LineOperationsReachTheWrappedLine) {
  TelnetFixture f;
  f.Open();
  f.telnet->SetCarrierMode(1);
  EXPECT_EQ(f.line->carrier_mode, 1);
  EXPECT_FALSE(f.telnet->CarrierLost());
  EXPECT_EQ(f.telnet->ModemStatus(), 0x80);
  f.telnet->SetDtr(1);
  EXPECT_TRUE(f.line->dtr);
  EXPECT_EQ(f.telnet->WaitFd(), -1);
  f.line->carrier = false;
  EXPECT_TRUE(f.telnet->CarrierLost());
  f.telnet->ClosePort();
  EXPECT_TRUE(f.line->closed);
  EXPECT_EQ(f.telnet->ReadByte(), 0);
}

TEST(TelnetLine, UnderTheCharacterSet) {
  auto memory = std::make_unique<MemoryLine>();
  MemoryLine* line = memory.get();
  auto caller = MakeUtf8Line(MakeTelnetLine(std::move(memory)));
  ASSERT_EQ(caller->OpenPort({.port = 1, .speed = 38400}).failure, "");
  line->sent.clear();
  // Code page 437's 255 is a no-break space: UTF-8 has no byte 255 to double.
  EXPECT_EQ(caller->SendBytes("\xff\xdb"), 2u);
  EXPECT_EQ(line->sent, "\xc2\xa0\xe2\x96\x88");
  // A typed e-acute with a window report in the middle of it.
  line->Type("\xc3\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0\xa9\r\n"s);
  std::string keys;
  while (caller->DataWaiting()) keys += static_cast<char>(caller->ReadByte());
  EXPECT_EQ(keys, "\x82\r");
}

}  // namespace
}  // namespace door::platform
