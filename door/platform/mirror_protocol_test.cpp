/*
 * Checks the message layout byte by byte, then the reader against awkward cuts of the stream. The
 * frame tests strip the four length bytes with substr(4), because the decoders take bare bodies,
 * while the reader tests feed messages with their lengths on. The readers use the key limit of 16
 * bytes, so a small length is enough to break them.
 */
#include "door/platform/mirror_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/sample_frames.h"

namespace door::platform {
namespace {

using door::testing::ExpectSameFrame;

Frame Sample(int seed = 0) {
  return door::testing::SampleFrame(seed);
}

TEST(MirrorMessages, FrameRoundTripsCellByCell) {
  const Frame want = Sample(7);
  const std::string message = EncodeMirrorFrame(want);
  ASSERT_EQ(message.size(), 4 + kMirrorFrameBody);
  // The length, most significant byte first: 6004 is 0x1774.
  EXPECT_EQ(message.substr(0, 4), std::string("\0\0\x17\x74", 4));
  EXPECT_EQ(message[4], 'F');
  // The first cell follows the four length bytes and the kind, at bytes 5 to 7.
  EXPECT_EQ(message.substr(5, 3),
            std::string({static_cast<char>(want.at(1, 1).ch), static_cast<char>(want.at(1, 1).fore),
                         static_cast<char>(want.at(1, 1).back)}));
  // The cursor ends the message: row 25, column 8, hidden. The explicit count keeps the zero byte
  // in the string.
  EXPECT_EQ(message.substr(message.size() - 3), std::string("\x19\x08\x00", 3));
  Frame got;
  ASSERT_TRUE(DecodeMirrorFrame(std::string_view(message).substr(4), got));
  ExpectSameFrame(got, want);
}

TEST(MirrorMessages, FrameBodiesThatAreNoWholeFrameAreRefused) {
  const std::string body = EncodeMirrorFrame(Sample()).substr(4);
  Frame frame;
  EXPECT_FALSE(DecodeMirrorFrame(body.substr(0, body.size() - 1), frame));
  EXPECT_FALSE(DecodeMirrorFrame(body + "x", frame));
  // The size is right here, so only the kind byte can get this body refused.
  EXPECT_FALSE(DecodeMirrorFrame("K" + body.substr(1), frame));
  EXPECT_FALSE(DecodeMirrorFrame("", frame));
}

TEST(MirrorMessages, CursorOffTheScreenIsClamped) {
  std::string body = EncodeMirrorFrame(Frame{}).substr(4);
  // The last three bytes are row, column and visibility. Row 200 must come down to 25 and column 0
  // up to 1; 200 also shows that the byte is read as unsigned.
  body[body.size() - 3] = static_cast<char>(200);
  body[body.size() - 2] = 0;
  Frame frame;
  ASSERT_TRUE(DecodeMirrorFrame(body, frame));
  EXPECT_EQ(frame.row, 25);
  EXPECT_EQ(frame.col, 1);
}

TEST(MirrorMessages, KeyBodiesHoldOnePcKey) {
  struct Case {
    std::string body;
    std::string key;
  };
  // Bodies with a zero byte give their length, since a plain literal would end at the zero.
  const std::vector<Case> cases = {
      {"Ka", "a"},                                      // a key with a character code
      {std::string("K\0", 2), std::string("\0", 1)},    // Ctrl-@
      {std::string("K\0;", 3), std::string("\0;", 2)},  // F1
      {"K", ""},                                        // no key
      {"Kab", ""},                                      // two keys in one body
      {std::string("K\0;x", 4), ""},                    // too long
      {"Fa", ""},                                       // not a key at all
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeMirrorKey(c.body), c.key) << "body of " << c.body.size() << " bytes";
  }
  // The length of 3 counts the kind, the zero and the scan code.
  EXPECT_EQ(EncodeMirrorKey(std::string("\0H", 2)), std::string("\0\0\0\x03K\0H", 7));
}

TEST(MirrorReader, MessagesComeWholeHoweverTheBytesArrive) {
  const std::string stream =
      EncodeMirrorKey("a") + EncodeMirrorKey(std::string("\0P", 2)) + EncodeMirrorKey("z");
  MirrorReader reader(kMirrorMaxKeyBody);
  std::vector<std::string> bodies;
  std::string body;
  // One byte at a time cuts the 19 bytes at each possible place, within the lengths as well as the
  // bodies.
  for (char byte : stream) {
    reader.Feed(std::string_view(&byte, 1));
    while (reader.Take(body) == MirrorReader::Next::kMessage) bodies.push_back(body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"Ka", std::string("K\0P", 3), "Kz"}));
  EXPECT_EQ(reader.Take(body), MirrorReader::Next::kNothing);
}

TEST(MirrorReader, ZeroOrOversizedLengthBreaksTheStreamForGood) {
  // The second length is 17, one over the limit; the last is the largest that four bytes can hold.
  for (const std::string& bad : {std::string("\0\0\0\0", 4), std::string("\0\0\0\x11", 4),
                                 std::string("\xff\xff\xff\xff", 4)}) {
    MirrorReader reader(kMirrorMaxKeyBody);
    // Only a length is fed: the reader must give up without seeing a body.
    reader.Feed(bad);
    std::string body;
    EXPECT_EQ(reader.Take(body), MirrorReader::Next::kBroken);
    // A good message afterwards must not revive the stream.
    reader.Feed(EncodeMirrorKey("a"));
    EXPECT_EQ(reader.Take(body), MirrorReader::Next::kBroken);
  }
}

TEST(MirrorReader, HoldsNoMoreThanOneUnfinishedMessageHoweverTheReadsAreCut) {
  // Each read ends two bytes into the next message's length: the messages
  // already taken must not pile up behind it.
  const std::string key = EncodeMirrorKey("k");
  MirrorReader reader(kMirrorMaxKeyBody);
  // Leaves the reader two bytes into a length, so each later read of six bytes finishes one
  // message and begins the next.
  reader.Feed(key.substr(0, 2));
  std::string body;
  for (int read = 0; read < 1000; ++read) {
    reader.Feed(key.substr(2) + key.substr(0, 2));
    ASSERT_EQ(reader.Take(body), MirrorReader::Next::kMessage);
    EXPECT_EQ(body, "Kk");
    ASSERT_EQ(reader.Take(body), MirrorReader::Next::kNothing);
    // Two bytes should remain here. If taken messages stayed, the buffer would grow by six a read,
    // 8, 14, then 20, and fail on the third; Feed's own clearing cannot help, as the buffer is
    // never fully taken.
    ASSERT_LT(reader.Held(), 4 + kMirrorMaxKeyBody) << "after read " << read;
  }
}

}  // namespace
}  // namespace door::platform
