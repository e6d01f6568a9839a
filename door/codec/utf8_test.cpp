#include "door/codec/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace door::codec::utf8 {
namespace {

std::string Decoded(const std::string& bytes) {
  Decoder decoder;
  std::string out;
  for (char c : bytes) {
    const int byte = decoder.Take(static_cast<uint8_t>(c));
    if (byte >= 0) out += static_cast<char>(byte);
  }
  return out;
}

// Whatever the door sends, text, controls, sequences cut anywhere, what the
// caller's terminal gets decodes back to exactly those bytes: the two codecs
// lose nothing between them.
TEST(Utf8Codecs, WhatTheEncoderSendsDecodesBackToTheDoorsBytes) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  std::mt19937 random(13);
  std::vector<std::string> streams = {every, "\x1b[1;33m\xdb\xb2 text\x1b[0m\r\n", "\x1b[\x80\x1b"};
  for (int i = 0; i < 200; ++i) {
    std::string stream;
    for (int n = 0; n < 64; ++n) {
      // Many ESC and "[" so that sequences start and break often.
      const int pick = static_cast<int>(random() % 8);
      stream += pick == 0 ? '\x1b' : pick == 1 ? '[' : static_cast<char>(random() % 256);
    }
    streams.push_back(stream);
  }
  for (const std::string& stream : streams) {
    Encoder encoder;
    std::string sent;
    encoder.Encode(stream, sent);
    EXPECT_EQ(Decoded(sent), stream);
  }
}

TEST(Utf8Decoder, HoldsNoMoreThanTheStartOfOneCharacter) {
  Decoder decoder;
  EXPECT_EQ(decoder.Take(0xF0), -1);
  EXPECT_EQ(decoder.Take(0x9F), -1);
  EXPECT_EQ(decoder.Take(0x98), -1);
  EXPECT_EQ(decoder.Held(), 3u);
  // U+1F600 has no glyph on the PC: dropped, and nothing is held any more.
  EXPECT_EQ(decoder.Take(0x80), -1);
  EXPECT_EQ(decoder.Held(), 0u);
  // A lead and then ASCII: the lead is dropped, the ASCII arrives.
  EXPECT_EQ(decoder.Take(0xE2), -1);
  EXPECT_EQ(decoder.Take('k'), 'k');
  EXPECT_EQ(decoder.Held(), 0u);
  // U+2588 full block is 0xDB.
  EXPECT_EQ(Decoded("\xe2\x96\x88"), "\xdb");
}

}  // namespace
}  // namespace door::codec::utf8
