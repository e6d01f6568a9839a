/*
 * Checks the mirror messages in both directions, partly by round trips through the encoder and
 * decoder and partly against bytes written out by hand, so that a mistake made alike on both sides
 * still shows. Encoders return a length and a body while decoders take the body alone, so the
 * tests cut off the first 4 bytes in between. Refused input is tried too: frames and changes of
 * the wrong size or kind, runs that leave the screen, and keys that are no single key. The last
 * tests feed MirrorReader streams cut at awkward places and watch what it returns and how much it
 * holds.
 */
#include "door/codec/mirror_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/sample_frames.h"

namespace door::codec {
namespace {

using door::testing::ExpectSameFrame;

Frame Sample(int seed = 0) {
  return door::testing::SampleFrame(seed);
}

TEST(MirrorMessages, FrameRoundTripsCellByCell) {
  const Frame want = Sample(7);
  const std::string message = EncodeMirrorFrame(want);
  // Fatal on failure, because the substr calls below count on a message of this length.
  ASSERT_EQ(message.size(), 4 + kMirrorFrameBody);
  // The length, most significant byte first: 6004 is 0x1774.
  EXPECT_EQ(message.substr(0, 4), std::string("\0\0\x17\x74", 4));
  EXPECT_EQ(message[4], 'F');
  EXPECT_EQ(message.substr(5, 3),
            std::string({static_cast<char>(want.at(1, 1).ch), static_cast<char>(want.at(1, 1).fore),
                         static_cast<char>(want.at(1, 1).back)}));
  // The cursor comes last: row 25 (0x19), column 8, hidden.
  EXPECT_EQ(message.substr(message.size() - 3), std::string("\x19\x08\x00", 3));
  Frame got;
  ASSERT_TRUE(DecodeMirrorFrame(std::string_view(message).substr(4), got));
  ExpectSameFrame(got, want);
}

TEST(MirrorMessages, FrameBodiesThatAreNoWholeFrameAreRefused) {
  const std::string body = EncodeMirrorFrame(Sample()).substr(4);
  Frame frame;
  // One byte short, one byte long, the right length with another kind, and nothing at all. The
  // decoder compares the size first, so the empty body is refused before its first byte is read.
  EXPECT_FALSE(DecodeMirrorFrame(body.substr(0, body.size() - 1), frame));
  EXPECT_FALSE(DecodeMirrorFrame(body + "x", frame));
  EXPECT_FALSE(DecodeMirrorFrame("K" + body.substr(1), frame));
  EXPECT_FALSE(DecodeMirrorFrame("", frame));
}

TEST(MirrorMessages, CursorOffTheScreenIsClamped) {
  std::string body = EncodeMirrorFrame(Frame{}).substr(4);
  // The last three bytes are row, column and visibility. Row 200 must be read as an unsigned byte
  // to clamp to 25: as a signed char it would be -56 and clamp to 1.
  body[body.size() - 3] = static_cast<char>(200);
  body[body.size() - 2] = 0;
  Frame frame;
  ASSERT_TRUE(DecodeMirrorFrame(body, frame));
  EXPECT_EQ(frame.row, 25);
  EXPECT_EQ(frame.col, 1);
}

// The changes that bring a viewer from one screen to another, byte for
// byte: runs of cells by index and count, one equal cell taken along, two
// ending a run, the cursor last.
TEST(MirrorMessages, ChangesCarryOnlyTheCellsThatDiffer) {
  const Frame blank;  // blanks grey on black, cursor home and shown
  // Builds a copy of `blank` with the given cells set to colours 14 on 1. Indexes are 0-based and
  // run row by row, so 81 is row 2, column 2.
  auto with = [&](std::vector<std::pair<int, char>> cells, int col = 1) {
    Frame frame = blank;
    for (const auto& [index, ch] : cells) {
      frame.cells[static_cast<size_t>(index)] = Cell{static_cast<uint8_t>(ch), 14, 1};
    }
    frame.col = col;
    return frame;
  };
  struct Case {
    const char* what;
    Frame to;
    std::string body;
  };
  // Lengths are given because the bodies hold zero bytes, and literals are split so that a hex
  // escape does not swallow a following letter such as 'A'. One equal cell between changes gives 1
  // + 4 + 9 + 3 = 17 bytes, where two runs would take 18. Two equal cells give 1 + 7 + 7 + 3 = 18,
  // where one run would take 20.
  const std::vector<Case> cases = {
      {"nothing", blank, std::string("C\x01\x01\x01", 4)},
      {"the cursor alone", with({}, 40), std::string("C\x01\x28\x01", 4)},
      {"one cell", with({{81, 'A'}}),
       std::string("C\x00\x51\x00\x01"
                   "A\x0e\x01"
                   "\x01\x01\x01",
                   11)},
      {"the last cell", with({{1999, 'Z'}}),
       std::string("C\x07\xcf\x00\x01"
                   "Z\x0e\x01"
                   "\x01\x01\x01",
                   11)},
      {"one equal cell between: one run", with({{0, 'a'}, {2, 'b'}}),
       std::string("C\x00\x00\x00\x03"
                   "a\x0e\x01"
                   " \x07\x00"
                   "b\x0e\x01"
                   "\x01\x01\x01",
                   17)},
      {"two equal cells between: two runs", with({{0, 'a'}, {3, 'b'}}),
       std::string("C\x00\x00\x00\x01"
                   "a\x0e\x01"
                   "\x00\x03\x00\x01"
                   "b\x0e\x01"
                   "\x01\x01\x01",
                   18)},
  };
  for (const Case& c : cases) {
    const std::string message = EncodeMirrorUpdate(&blank, c.to);
    EXPECT_EQ(message.substr(4), c.body) << c.what;
    const auto size = static_cast<uint32_t>(message.size() - 4);
    EXPECT_EQ(message.substr(0, 4),
              std::string({0, 0, static_cast<char>(size >> 8), static_cast<char>(size & 0xff)}))
        << c.what;
    // Changes mean something only on top of the frame they were made from, so the viewer's copy
    // starts as `blank`.
    Frame got = blank;
    ASSERT_TRUE(ApplyMirrorChanges(c.body, got)) << c.what;
    ExpectSameFrame(got, c.to);
  }
}

TEST(MirrorMessages, AnUpdateIsTheWholeFrameWhereChangesWouldNotBeShorter) {
  // No screen sent before, or every cell changed (art scrolling by).
  EXPECT_EQ(EncodeMirrorUpdate(nullptr, Sample(1)), EncodeMirrorFrame(Sample(1)));
  // The cast makes the temporary something whose address can be taken; it lives until the call is
  // over. One run of all 2000 cells would need 4 + 6000 bytes, but a frame-sized body has 6000
  // left after the kind and the cursor, so the encoder falls back to the frame.
  EXPECT_EQ(EncodeMirrorUpdate(&static_cast<const Frame&>(Sample(1)), Sample(2)),
            EncodeMirrorFrame(Sample(2)));
}

TEST(MirrorMessages, ChangesBringAnyScreenToAnyOther) {
  for (int from_seed : {0, 3}) {
    for (int to_seed : {0, 1, 5}) {
      const Frame from = Sample(from_seed);
      Frame to = Sample(to_seed);
      // Every other row as it was: changes and the whole frame both count.
      for (int r = 1; r <= kScreenRows; r += 2) {
        for (int c = 1; c <= kScreenCols; ++c) to.at(r, c) = from.at(r, c);
      }
      Frame got = from;
      const std::string message = EncodeMirrorUpdate(&from, to);
      const std::string_view body = std::string_view(message).substr(4);
      // EncodeMirrorUpdate may answer with either kind, so the body's first byte picks the
      // decoder.
      ASSERT_TRUE(body[0] == 'C' ? ApplyMirrorChanges(body, got) : DecodeMirrorFrame(body, got));
      ExpectSameFrame(got, to);
    }
  }
}

TEST(MirrorMessages, ChangesThatAreNoWholeBodyLeaveTheScreenAlone) {
  // The bodies fail at different checks. In the run without its cells, 3 bytes remain for a count
  // of 2. Cell 1999 (0x07cf) has room for a count of 1, and 2000 (0x07d0) is already past the end.
  // The last body has a valid first run, which must not be drawn either.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"no cursor", std::string("C\x01\x01", 3)},
      {"a frame's kind", std::string("F\x01\x01\x01", 4)},
      {"a head cut short", std::string("C\x00\x00\x01\x01\x01", 6)},
      {"a run without its cells", std::string("C\x00\x00\x00\x02"
                                              "A\x07\x00"
                                              "\x01\x01\x01",
                                              11)},
      {"a run of no cells", std::string("C\x00\x00\x00\x00"
                                        "\x01\x01\x01",
                                        8)},
      {"a run off the screen", std::string("C\x07\xcf\x00\x02"
                                           "A\x07\x00"
                                           "B\x07\x00"
                                           "\x01\x01\x01",
                                           14)},
      {"a first cell off the screen", std::string("C\x07\xd0\x00\x01"
                                                  "A\x07\x00"
                                                  "\x01\x01\x01",
                                                  11)},
      {"a good run, then a cut one", std::string("C\x00\x00\x00\x01"
                                                 "A\x07\x00"
                                                 "\x00\x05\x00"
                                                 "\x01\x01\x01",
                                                 14)},
  };
  for (const auto& [what, body] : cases) {
    Frame frame = Sample(4);
    EXPECT_FALSE(ApplyMirrorChanges(body, frame)) << what;
    ExpectSameFrame(frame, Sample(4));
  }
  // The cursor is clamped as in a frame.
  Frame frame;
  // Four bytes, a kind and a cursor with no runs, is the shortest body accepted.
  ASSERT_TRUE(ApplyMirrorChanges(std::string("C\xc8\x00\x00", 4), frame));
  EXPECT_EQ(frame.row, 25);
  EXPECT_EQ(frame.col, 1);
  EXPECT_FALSE(frame.cursor_visible);
}

TEST(MirrorMessages, KeyBodiesHoldOnePcKey) {
  struct Case {
    std::string body;
    std::string key;
  };
  // Two bytes after the kind count as one key when the first is 0, which is why "Kab" yields
  // nothing.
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
  EXPECT_EQ(EncodeMirrorKey(std::string("\0H", 2)), std::string("\0\0\0\x03K\0H", 7));
}

TEST(MirrorReader, MessagesComeWholeHoweverTheBytesArrive) {
  const std::string stream =
      EncodeMirrorKey("a") + EncodeMirrorKey(std::string("\0P", 2)) + EncodeMirrorKey("z");
  MirrorReader reader(kMirrorMaxKeyBody);
  std::vector<std::string> bodies;
  std::string body;
  // One byte at a time stops the reader at each possible point within a length and within a body.
  for (char byte : stream) {
    reader.Feed(std::string_view(&byte, 1));
    while (reader.Take(body) == MirrorReader::Next::kMessage) bodies.push_back(body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"Ka", std::string("K\0P", 3), "Kz"}));
  EXPECT_EQ(reader.Take(body), MirrorReader::Next::kNothing);
}

TEST(MirrorReader, ZeroOrOversizedLengthBreaksTheStreamForGood) {
  // Zero leaves no room for a kind byte, 0x11 is 17, one over the limit of 16, and the last is the
  // largest length four bytes can state.
  for (const std::string& bad : {std::string("\0\0\0\0", 4), std::string("\0\0\0\x11", 4),
                                 std::string("\xff\xff\xff\xff", 4)}) {
    MirrorReader reader(kMirrorMaxKeyBody);
    reader.Feed(bad);
    std::string body;
    EXPECT_EQ(reader.Take(body), MirrorReader::Next::kBroken);
    // A well-formed message afterwards must not revive the reader.
    reader.Feed(EncodeMirrorKey("a"));
    EXPECT_EQ(reader.Take(body), MirrorReader::Next::kBroken);
  }
}

TEST(MirrorReader, HoldsNoMoreThanOneUnfinishedMessageHoweverTheReadsAreCut) {
  // Each read ends two bytes into the next message's length: the messages
  // already taken must not pile up behind it.
  const std::string key = EncodeMirrorKey("k");
  MirrorReader reader(kMirrorMaxKeyBody);
  reader.Feed(key.substr(0, 2));
  std::string body;
  for (int read = 0; read < 1000; ++read) {
    // Finishes the pending 6-byte message and starts the next. Two bytes are left over each time,
    // so Feed never finds the buffer fully taken and cannot clear it.
    reader.Feed(key.substr(2) + key.substr(0, 2));
    ASSERT_EQ(reader.Take(body), MirrorReader::Next::kMessage);
    EXPECT_EQ(body, "Kk");
    // This Take finds 2 bytes, too few for a length, and drops the taken message from the buffer.
    // Held goes from 8 back to 2; without that it would grow by 6 a read and reach the bound of 20
    // on the third.
    ASSERT_EQ(reader.Take(body), MirrorReader::Next::kNothing);
    ASSERT_LT(reader.Held(), 4 + kMirrorMaxKeyBody) << "after read " << read;
  }
}

}  // namespace
}  // namespace door::codec
