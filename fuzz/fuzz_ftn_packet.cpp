// The packet reader over any bytes: it never crashes or loops long, keeps
// to its bounds, and every name it gives fits its field. Then the writer:
// a packet made of fields cut from the input reads back field for field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/ftn/ftn_packet.h"
#include "fuzz/fuzz_call.h"

namespace {

using door::ftn::FtnMessage;
using door::ftn::FtnPackedMessage;
using door::ftn::FtnPacket;
using door::ftn::FtnPacketHeader;

void ReadAny(const std::string& bytes) {
  FtnPacket packet;
  (void)door::ftn::ReadFtnPacket(bytes, packet);
  FUZZ_CHECK(packet.messages.size() <= door::ftn::kMaxPacketMessages);
  FUZZ_CHECK(packet.header.password.size() <= 8);
  for (const FtnMessage& message : packet.messages) {
    FUZZ_CHECK(message.date_text.size() <= 20);  // a fixed field, NUL or not
    FUZZ_CHECK(message.to.size() < 36 && message.from.size() < 36);
    FUZZ_CHECK(message.subject.size() < 72);
    for (const std::string& line : message.body) {
      FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    }
  }
}

// The next `n` bytes of the input, as far as they go.
std::string Take(const std::string& bytes, size_t& at, size_t n) {
  const std::string piece = bytes.substr(std::min(at, bytes.size()), n);
  at += piece.size();
  return piece;
}

std::string WithoutNul(std::string text) {
  std::erase(text, '\0');
  return text;
}

void RoundTrip(const std::string& bytes) {
  size_t at = 0;
  FtnPacketHeader header;
  header.password = Take(bytes, at, 10);
  FtnPackedMessage message;
  message.to_name = Take(bytes, at, 40);
  message.from_name = Take(bytes, at, 40);
  message.subject = Take(bytes, at, 80);
  message.text = Take(bytes, at, bytes.size());
  FtnPacket packet;
  FUZZ_CHECK(door::ftn::ReadFtnPacket(door::ftn::WriteFtnPacket(header, {message}), packet) == "");
  FUZZ_CHECK(packet.header.password == WithoutNul(header.password).substr(0, 8));
  FUZZ_CHECK(packet.messages.size() == 1);
  FUZZ_CHECK(packet.messages[0].to == WithoutNul(message.to_name).substr(0, 35));
  FUZZ_CHECK(packet.messages[0].from == WithoutNul(message.from_name).substr(0, 35));
  FUZZ_CHECK(packet.messages[0].subject == WithoutNul(message.subject).substr(0, 71));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zindo_fuzz::Bytes(data, size);
  ReadAny(bytes);
  RoundTrip(bytes);
  return 0;
}
