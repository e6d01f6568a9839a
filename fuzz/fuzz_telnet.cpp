// The telnet decoder over any bytes a client (or line noise) may send: no
// byte 255 reaches a key unless it came as IAC IAC, the decoder keeps no
// more than its fixed record however long a subnegotiation runs, every
// reply is one well-formed command answering one command of the client's,
// the line wrapper gives the same keys and replies however the bytes are
// split across reads, and what the encoder sends comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "door/codec/telnet.h"
#include "door/platform/caller_line.h"
#include "door/platform/telnet_line.h"
#include "fuzz/fuzz_call.h"
#include "testing/memory_line.h"

namespace {

using door::codec::telnet::Decoder;
using door::codec::telnet::kIac;

struct Decoded {
  std::string keys;
  std::string replies;
};

Decoded DecodeWhole(const std::string& bytes, bool opened) {
  Decoder decoder;
  if (opened) (void)decoder.Opening();
  Decoded out;
  for (char c : bytes) {
    const int key = decoder.Take(static_cast<uint8_t>(c), out.replies);
    FUZZ_CHECK(key >= -1 && key <= 255);
    if (key >= 0) out.keys += static_cast<char>(key);
  }
  return out;
}

// The same bytes through the line wrapper, arriving in two reads.
Decoded DecodeSplit(const std::string& bytes, size_t split) {
  auto memory = std::make_unique<door::testing::MemoryLine>();
  door::testing::MemoryLine* line = memory.get();
  std::unique_ptr<door::platform::CallerLine> telnet =
      door::platform::MakeTelnetLine(std::move(memory));
  FUZZ_CHECK(telnet->OpenPort({.port = 1, .speed = 38400}).failure.empty());
  const size_t opening = line->sent.size();
  Decoded out;
  for (const std::string& part : {bytes.substr(0, split), bytes.substr(split)}) {
    line->Type(part);
    // Bounded polls: each pass takes some bytes; none may loop for ever.
    for (size_t polls = 0; !line->input.empty() || telnet->DataWaiting(); ++polls) {
      FUZZ_CHECK(polls <= part.size() + 1);
      while (telnet->DataWaiting()) out.keys += static_cast<char>(telnet->ReadByte());
    }
  }
  out.replies = line->sent.substr(opening);
  return out;
}

// IAC IAC pairs as the client's data stream can hold them.
size_t DoubledIacs(const std::string& bytes) {
  size_t pairs = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (static_cast<uint8_t>(bytes[i]) == kIac && static_cast<uint8_t>(bytes[i + 1]) == kIac) {
      ++pairs;
      ++i;
    }
  }
  return pairs;
}

// What a line of the caller's bytes looks like after CR NUL and CR LF fold.
std::string Folded(const std::string& bytes) {
  std::string out;
  bool after_cr = false;
  for (char c : bytes) {
    if (after_cr && (c == '\0' || c == '\n')) {
      after_cr = false;
      continue;
    }
    after_cr = c == '\r';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zindo_fuzz::Bytes(data, size);
  const Decoded whole = DecodeWhole(bytes, true);

  size_t keys_255 = 0;
  for (char c : whole.keys) keys_255 += static_cast<uint8_t>(c) == kIac;
  FUZZ_CHECK(keys_255 <= DoubledIacs(bytes));
  FUZZ_CHECK(whole.keys.size() <= bytes.size());
  // One reply at most for each three-byte command, so replies are finite
  // and never outgrow what the client sent.
  FUZZ_CHECK(whole.replies.size() <= bytes.size());
  FUZZ_CHECK(whole.replies.size() % 3 == 0);
  for (size_t i = 0; i < whole.replies.size(); i += 3) {
    FUZZ_CHECK(static_cast<uint8_t>(whole.replies[i]) == kIac);
    const uint8_t verb = static_cast<uint8_t>(whole.replies[i + 1]);
    FUZZ_CHECK(verb >= door::codec::telnet::kWill && verb <= door::codec::telnet::kDont);
  }
  // The decoder's record is all it keeps, whatever came.
  static_assert(sizeof(Decoder) < 2048);

  const size_t split = size == 0 ? 0 : data[0] % (size + 1);
  const Decoded parts = DecodeSplit(bytes, split);
  FUZZ_CHECK(parts.keys == whole.keys);
  FUZZ_CHECK(parts.replies == whole.replies);

  // The door's own bytes, encoded and decoded, are the caller's again.
  std::string wire;
  door::codec::telnet::Encode(bytes, wire);
  const Decoded back = DecodeWhole(wire, false);
  FUZZ_CHECK(back.keys == Folded(bytes));
  FUZZ_CHECK(back.replies.empty());
  return 0;
}
