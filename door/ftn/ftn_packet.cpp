/*
 * Writes type 2+ packets and reads type 2 packets, with or without the 2+ fields. The writer
 * appends every field in order, so its sequence of calls is the layout, and ReadHeader takes the
 * same fields back by offset. ReadFtnPacket checks size and type before it calls ReadHeader, then
 * walks the messages with one moving offset and gives each text to SplitFtnText. It stops at the
 * first broken message and returns why, while the messages before it stay in the packet.
 */
#include "door/ftn/ftn_packet.h"

#include <algorithm>

#include "door/ftn/ftn_bytes.h"

namespace door::ftn {
namespace {

constexpr size_t kHeaderBytes = 58;
constexpr uint16_t kPacketType = 2;
constexpr uint16_t kPackedMessageType = 2;
constexpr uint16_t kCapabilityType2Plus = 0x0001;
// A sender that is a point gives this net, and its own net in auxNet.
constexpr uint16_t kPointNet = 0xFFFF;
constexpr size_t kPasswordBytes = 8;
// Fixed parts of a packed message: seven words, then the DateTime field.
constexpr size_t kPackedFixedBytes = 14;

// NULs are dropped and not counted: `most` limits the bytes that are kept. A NUL left inside would
// end the field early for a reader.
std::string WithoutNul(std::string_view text, size_t most) {
  std::string out;
  for (const char c : text) {
    if (out.size() == most) break;
    if (c != '\0') out += c;
  }
  return out;
}

// A NUL-ended field of up to `width` bytes, NUL included.
void PutName(std::string& out, std::string_view name, size_t width) {
  // One byte of the width is kept for the NUL, so a 36-byte name field holds at most 35
  // characters.
  out += WithoutNul(name, width - 1);
  out += '\0';
}

std::string MessagePlace(size_t number, size_t at) {
  return "message " + std::to_string(number) + " at offset " + std::to_string(at);
}

// A NUL-ended name of at most `width` bytes at `at`, moving past its NUL.
std::string ReadName(std::string_view bytes, size_t& at, size_t width, const char* what,
                     std::string& name) {
  // `at` may equal the size, which gives an empty field, but must not pass it, or substr throws.
  // The callers keep to this by checking the fixed part first and moving only past NULs that were
  // found.
  const std::string_view field = bytes.substr(at, width);
  const size_t nul = field.find('\0');
  if (nul == std::string_view::npos) {
    // A field cut short by the end of the packet is told apart from one that is full but has no
    // NUL.
    if (field.size() < width) return std::string(what) + " runs past the end of the packet";
    return std::string(what) + " has no NUL within " + std::to_string(width) + " bytes";
  }
  name = std::string(field.substr(0, nul));
  at += nul + 1;
  return {};
}

// Reads up to offset 0x35 without any check, so the caller must have made sure of the 58 bytes.
FtnPacketHeader ReadHeader(std::string_view bytes) {
  FtnPacketHeader header;
  header.from.node = Le16(bytes, 0x00);
  header.to.node = Le16(bytes, 0x02);
  header.time.year = Le16(bytes, 0x04);
  header.time.month = Le16(bytes, 0x06) + 1;  // stored 0-11
  header.time.day = Le16(bytes, 0x08);
  header.time.hour = Le16(bytes, 0x0A);
  header.time.minute = Le16(bytes, 0x0C);
  header.time.second = Le16(bytes, 0x0E);
  header.baud = Le16(bytes, 0x10);
  header.from.net = Le16(bytes, 0x14);
  header.to.net = Le16(bytes, 0x16);
  const uint8_t product_low = static_cast<uint8_t>(bytes[0x18]);
  header.revision_major = static_cast<uint8_t>(bytes[0x19]);
  header.password = NulEnded(bytes.substr(0x1A, kPasswordBytes));
  // For capability 0x0001 the copy must read 0x0100, which is what WriteFtnPacket stores.
  const uint16_t capability_copy = Le16(bytes, 0x28);
  const uint16_t capability = Le16(bytes, 0x2C);
  // The copy is byte-swapped, so a packet of another kind whose bytes there
  // happen to be 01 00 is not taken for 2+.
  header.type_2_plus = (capability & kCapabilityType2Plus) != 0 &&
                       capability_copy == static_cast<uint16_t>(capability >> 8 | capability << 8);
  if (header.type_2_plus) {
    header.product_code =
        static_cast<uint16_t>(product_low | static_cast<uint8_t>(bytes[0x2A]) << 8);
    header.revision_minor = static_cast<uint8_t>(bytes[0x2B]);
    header.from.zone = Le16(bytes, 0x2E);
    header.to.zone = Le16(bytes, 0x30);
    header.from.point = Le16(bytes, 0x32);
    header.to.point = Le16(bytes, 0x34);
    // Undoes what the writer does for a point: the net field says 0xFFFF and the real net is at
    // 0x26. Without a point number the value is left as it stands.
    if (header.from.net == kPointNet && header.from.point != 0) {
      header.from.net = Le16(bytes, 0x26);
    }
  } else {
    header.product_code = product_low;
    header.revision_minor = 0;
    // The zones come from the older place at 0x22 and 0x24, and no points are read, as the fields
    // further on have no agreed meaning without 2+.
    header.from.zone = Le16(bytes, 0x22);
    header.to.zone = Le16(bytes, 0x24);
  }
  return header;
}

}  // namespace

std::string WriteFtnPacket(const FtnPacketHeader& header,
                           const std::vector<FtnPackedMessage>& messages) {
  std::string out;
  const bool from_point = header.from.point != 0;
  PutLe16(out, header.from.node);
  PutLe16(out, header.to.node);
  PutLe16(out, static_cast<uint16_t>(std::clamp(header.time.year, 0, 0xFFFF)));
  // Clamped to 1-12 before the 1 is taken off, so the stored month is always 0-11 and ReadHeader's
  // + 1 gives it back.
  PutLe16(out, static_cast<uint16_t>(std::clamp(header.time.month, 1, 12) - 1));
  PutLe16(out, static_cast<uint16_t>(std::clamp(header.time.day, 1, 31)));
  PutLe16(out, static_cast<uint16_t>(std::clamp(header.time.hour, 0, 23)));
  PutLe16(out, static_cast<uint16_t>(std::clamp(header.time.minute, 0, 59)));
  PutLe16(out, static_cast<uint16_t>(std::clamp(header.time.second, 0, 59)));
  PutLe16(out, header.baud);
  PutLe16(out, kPacketType);
  // The real net follows in auxNet below; both lines must use the same test, or the reader would
  // restore a wrong net.
  PutLe16(out, from_point ? kPointNet : header.from.net);
  PutLe16(out, header.to.net);
  out += static_cast<char>(header.product_code & 0xFF);
  out += static_cast<char>(header.revision_major);
  std::string password = WithoutNul(header.password, kPasswordBytes);
  // Padded to the full eight bytes so that the later fields keep their offsets. A password of
  // eight bytes has no NUL after it.
  password.resize(kPasswordBytes, '\0');
  out += password;
  PutLe16(out, header.from.zone);                                  // QOrgZone
  PutLe16(out, header.to.zone);                                    // QDestZone
  PutLe16(out, from_point ? header.from.net : 0);                  // auxNet
  PutLe16(out, static_cast<uint16_t>(kCapabilityType2Plus << 8));  // the copy, byte-swapped
  // The high byte of the product code stands apart from its low byte, which was written before the
  // password.
  out += static_cast<char>(header.product_code >> 8);
  out += static_cast<char>(header.revision_minor);
  PutLe16(out, kCapabilityType2Plus);
  PutLe16(out, header.from.zone);
  PutLe16(out, header.to.zone);
  PutLe16(out, header.from.point);
  PutLe16(out, header.to.point);
  // These bring the header to exactly 58 bytes, where the reader expects the first message.
  out.append(4, '\0');  // product-specific

  for (const FtnPackedMessage& message : messages) {
    PutLe16(out, kPackedMessageType);
    PutLe16(out, message.from.node);
    PutLe16(out, message.to.node);
    PutLe16(out, message.from.net);
    PutLe16(out, message.to.net);
    PutLe16(out, message.attribute);
    PutLe16(out, message.cost);
    std::string date = FtnDateText(message.time);
    // The date text has 19 bytes, so this adds the one NUL that fills the field.
    date.resize(kDateTimeBytes, '\0');
    out += date;
    // The to name comes before the from name, and the reader takes them in that order.
    PutName(out, message.to_name, kToBytes);
    PutName(out, message.from_name, kFromBytes);
    PutName(out, message.subject, kSubjectBytes);
    // The limit is the text's own size, so nothing is cut; only NULs go, since the first one would
    // end the text.
    out += WithoutNul(message.text, message.text.size());
    out += '\0';
  }
  // A zero where the next message type would stand ends the packet.
  PutLe16(out, 0);
  return out;
}

std::string ReadFtnPacket(std::string_view bytes, FtnPacket& packet) {
  // Cleared first, so that after an early error no content of an earlier packet remains.
  packet = FtnPacket();
  if (bytes.size() > kMaxPacketBytes) {
    return "packet of " + std::to_string(bytes.size()) + " bytes, more than " +
           std::to_string(kMaxPacketBytes);
  }
  if (bytes.size() < kHeaderBytes) {
    return "header: " + std::to_string(bytes.size()) + " bytes, a packet header is 58";
  }
  const uint16_t type = Le16(bytes, 0x12);
  if (type != kPacketType) return "packet type " + std::to_string(type) + ", not 2";
  packet.header = ReadHeader(bytes);

  size_t at = kHeaderBytes;
  for (size_t number = 1;; ++number) {
    // Each pass moves `at` on by at least the fixed part, so the loop ends.
    const size_t start = at;
    // A packet that ends right after a message is accepted without the closing zero, while a
    // single byte left over is an error.
    if (at == bytes.size()) return {};
    if (bytes.size() - at < 2) return MessagePlace(number, start) + ": truncated";
    const uint16_t message_type = Le16(bytes, at);
    // Whatever follows the closing zero is ignored.
    if (message_type == 0) return {};
    if (message_type != kPackedMessageType) {
      return MessagePlace(number, start) + ": type " + std::to_string(message_type) + ", not 2";
    }
    // Tested after the end checks, so a packet with exactly kMaxPacketMessages messages is still
    // read in full.
    if (number > kMaxPacketMessages) {
      return "more than " + std::to_string(kMaxPacketMessages) + " messages";
    }
    // The fixed part is 14 + 20 = 34 bytes; with these present, the reads and the first name's
    // offset stay within the packet.
    if (bytes.size() - at < kPackedFixedBytes + kDateTimeBytes) {
      return MessagePlace(number, start) + ": header runs past the end of the packet";
    }
    FtnMessage message;
    message.number = static_cast<uint32_t>(number);
    // Steps over the seven words; their node, net, attribute and cost values are not kept in the
    // message.
    at += kPackedFixedBytes;
    message.date_text = NulEnded(bytes.substr(at, kDateTimeBytes));
    message.date = ParseFtnDateText(message.date_text);
    at += kDateTimeBytes;
    std::string why = ReadName(bytes, at, kToBytes, "to name", message.to);
    if (why.empty()) why = ReadName(bytes, at, kFromBytes, "from name", message.from);
    if (why.empty()) why = ReadName(bytes, at, kSubjectBytes, "subject", message.subject);
    // The place names the message's first byte, not the field that failed, because `at` has
    // already moved on.
    if (!why.empty()) return MessagePlace(number, start) + ": " + why;
    // If the subject's NUL was the last byte, the search starts at the end and finds nothing,
    // which is reported as a text running past the end.
    const size_t nul = bytes.find('\0', at);
    if (nul == std::string_view::npos) {
      return MessagePlace(number, start) + ": text runs past the end of the packet";
    }
    // The NUL is left out of the text, and true lets a first line "AREA:TAG" set the area.
    SplitFtnText(bytes.substr(at, nul - at), true, message);
    at = nul + 1;
    packet.messages.push_back(std::move(message));
  }
}

}  // namespace door::ftn
