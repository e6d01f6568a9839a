// Type-2+ FTN packets (the 58-byte header with the capability word, packed
// messages, the closing 00 00): a pure writer of the bytes, and a pure,
// bounded reader that never trusts what it is handed. No files: the
// packet_file unit puts a packet where a tosser finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/ftn/ftn_address.h"
#include "door/ftn/ftn_message.h"

namespace door::ftn {

// The product code in the header. 0xFE is the code for a program that has
// none of its own in the network's product list; the revision is the door
// library's version.
inline constexpr uint16_t kProductCode = 0x00FE;
inline constexpr uint8_t kRevisionMajor = 2;
inline constexpr uint8_t kRevisionMinor = 0;

// Bounds of the reader. A tosser's packet is a few kilobytes to a few
// hundred; 16 MiB is beyond any mail run yet small enough to hold whole.
inline constexpr size_t kMaxPacketBytes = 16u << 20;
// Ten thousand messages is far beyond one packet of a network's traffic; it
// keeps a packet of empty messages from making a huge list.
inline constexpr size_t kMaxPacketMessages = 10000;

// The header of a packet.
struct FtnPacketHeader {
  FtnAddress from;       // sender: zone, net, node, point (domain unused)
  FtnAddress to;         // the node it is for
  FtnTime time;          // when it was made
  std::string password;  // up to 8 bytes, no NUL; empty for none
  uint16_t baud = 0;
  uint16_t product_code = kProductCode;
  uint8_t revision_major = kRevisionMajor;
  uint8_t revision_minor = kRevisionMinor;
  // Read only: whether the capability word and its copy said Type 2+ (the
  // zones and points then come from the 2+ fields, else from QOrgZone and
  // QDestZone, and the points are 0).
  bool type_2_plus = true;
};

// One message to pack. Its text is whole (echomail: see EchomailText),
// lines ending in CR; a NUL in it, which would end it early, is left out.
struct FtnPackedMessage {
  FtnAddress from;  // only net and node go in the packed header
  FtnAddress to;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  FtnTime time;
  std::string to_name;    // cut to 35 bytes (36 with the NUL)
  std::string from_name;  // cut to 35 bytes
  std::string subject;    // cut to 71 bytes (72 with the NUL)
  std::string text;
};

// The bytes of a packet: `header`, each message packed in turn, then
// 00 00. The password is cut to 8 bytes; NULs in names and text are left
// out, so the packet always reads back field for field.
std::string WriteFtnPacket(const FtnPacketHeader& header,
                           const std::vector<FtnPackedMessage>& messages);

struct FtnPacket {
  FtnPacketHeader header;
  std::vector<FtnMessage> messages;
};

// Reads a packet: the header, then each packed message into the common
// shape (its text split by SplitFtnText, the AREA line taken), numbered
// from 1 in the order packed. Returns "" for a whole packet, or why it
// stopped; `packet` then holds the header and the messages read before the
// fault. A packet that ends after a whole message without the closing 00 00
// is taken as ended. Bytes after the 00 00 are not looked at.
std::string ReadFtnPacket(std::string_view bytes, FtnPacket& packet);

}  // namespace door::ftn
