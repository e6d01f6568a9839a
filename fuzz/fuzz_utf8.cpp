// The UTF-8 caller's codecs over any bytes. What the caller types decodes
// as a plain reading of the stream says (well-formed characters become
// their code page 437 bytes, ill-formed pieces are dropped and what broke
// them is read afresh, ASCII is always itself), the decoder never holds
// more than three bytes, and the line wrapper gives the same bytes in
// bounded polls. What the door sends goes out as well-formed UTF-8, the
// wrapper sends what the encoder gives, and it decodes back to the door's
// bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "door/codec/cp437.h"
#include "door/codec/utf8.h"
#include "door/platform/charset_line.h"
#include "fuzz/fuzz_call.h"
#include "testing/memory_line.h"

namespace {

// The continuation bytes allowed after `lead` at `index` (1 to 3), as the
// table of well-formed byte sequences gives them.
bool Continues(uint8_t lead, size_t index, uint8_t byte) {
  if (index > 1) return byte >= 0x80 && byte <= 0xBF;
  if (lead == 0xE0) return byte >= 0xA0 && byte <= 0xBF;
  if (lead == 0xED) return byte >= 0x80 && byte <= 0x9F;
  if (lead == 0xF0) return byte >= 0x90 && byte <= 0xBF;
  if (lead == 0xF4) return byte >= 0x80 && byte <= 0x8F;
  return byte >= 0x80 && byte <= 0xBF;
}

size_t LengthOf(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The stream read whole, looking ahead rather than byte by byte.
std::string DecodePlainly(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const size_t length = LengthOf(lead);
    if (length == 1) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    if (length == 0) {
      ++i;
      continue;
    }
    size_t good = 1;
    while (good < length && i + good < bytes.size() &&
           Continues(lead, good, static_cast<uint8_t>(bytes[i + good]))) {
      ++good;
    }
    if (good < length) {
      if (i + good == bytes.size()) break;  // cut short by the end: still held
      i += good;                            // broken: the breaking byte is read afresh
      continue;
    }
    char32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
    const int byte = door::codec::UnicodeToCp437(cp);
    if (byte >= 0) out += static_cast<char>(byte);
    i += length;
  }
  return out;
}

bool WellFormed(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const size_t length = LengthOf(lead);
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if (!Continues(lead, k, static_cast<uint8_t>(bytes[i + k]))) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zindo_fuzz::Bytes(data, size);

  // Typed by the caller.
  door::codec::utf8::Decoder decoder;
  std::string decoded;
  for (char c : bytes) {
    const int byte = decoder.Take(static_cast<uint8_t>(c));
    FUZZ_CHECK(byte >= -1 && byte <= 255);
    if (byte >= 0) decoded += static_cast<char>(byte);
    FUZZ_CHECK(decoder.Held() <= 3);
  }
  FUZZ_CHECK(decoded == DecodePlainly(bytes));
  FUZZ_CHECK(decoded.size() <= bytes.size());

  auto owned = std::make_unique<door::testing::MemoryLine>();
  door::testing::MemoryLine* memory = owned.get();
  std::unique_ptr<door::platform::CallerLine> line = door::platform::MakeUtf8Line(std::move(owned));
  FUZZ_CHECK(line->OpenPort({.port = 1, .speed = 38400}).failure.empty());
  memory->Type(bytes);
  std::string read;
  for (size_t polls = 0; line->DataWaiting() || !memory->input.empty(); ++polls) {
    FUZZ_CHECK(polls <= bytes.size() + 1);  // each poll takes at least a byte
    while (line->DataWaiting()) read += static_cast<char>(line->ReadByte());
  }
  FUZZ_CHECK(read == decoded);

  // Sent by the door.
  door::codec::utf8::Encoder encoder;
  std::string sent;
  encoder.Encode(bytes, sent);
  FUZZ_CHECK(WellFormed(sent));
  memory->sent.clear();
  FUZZ_CHECK(line->SendBytes(bytes) == bytes.size());
  FUZZ_CHECK(memory->sent == sent);
  door::codec::utf8::Decoder back;
  std::string returned;
  for (char c : sent) {
    const int byte = back.Take(static_cast<uint8_t>(c));
    if (byte >= 0) returned += static_cast<char>(byte);
  }
  FUZZ_CHECK(returned == bytes);
  return 0;
}
