/*
 * Builds an echomail message as one string of lines ended by CR, and picks MSGID serials. Free
 * text goes through Printable or BodyLine before it is joined, so a CR inside a field can't start
 * a new line. Nothing is kept between calls: the caller stores the last serial.
 */
#include "door/ftn/ftn_echomail.h"

#include <algorithm>
#include <cstdio>

namespace door::ftn {
namespace {

// Lines the network's readers show on an 80-column screen.
constexpr size_t kTearLineBytes = 35;
constexpr size_t kOriginLineBytes = 79;
constexpr int kMostOffsetMinutes = 23 * 60 + 59;

std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Without the cast, CP437 bytes from 0x80 up would be negative where char is signed, and be
    // dropped.
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

std::string BodyLine(const std::string& line) {
  std::string out;
  for (const char c : line) {
    if (c != '\0' && c != '\r' && c != '\n' && c != '\x01') out += c;
  }
  return out;
}

std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string OffsetText(int minutes) {
  minutes = std::clamp(minutes, -kMostOffsetMinutes, kMostOffsetMinutes);
  // The sign is written apart from the hours, so -30 gives "-0030".
  const int size = minutes < 0 ? -minutes : minutes;
  char text[16];
  std::snprintf(text, sizeof text, "%s%02d%02d", minutes < 0 ? "-" : "", size / 60, size % 60);
  return text;
}

}  // namespace

std::string EchomailText(const FtnEchomail& message) {
  const std::string address = FtnAddressText(message.from);
  const std::string program = Printable(message.program);
  std::string text = "AREA:" + Printable(message.area) + "\r";
  text += "\x01MSGID: " + address + " " + Hex8(message.serial) + "\r";
  text += message.program_kludge == ProgramKludge::kPid ? "\x01PID: " : "\x01TID: ";
  text += program + "\r";
  // Split in two because "\x01C" would be read as one longer hex escape.
  text +=
      "\x01"
      "CHRS: CP437 2\r";
  text += "\x01TZUTC: " + OffsetText(message.utc_offset_minutes) + "\r";
  for (const std::string& line : message.body) text += BodyLine(line) + "\r";
  text += ("--- " + program).substr(0, kTearLineBytes) + "\r";
  const std::string tail = " (" + address + ")";
  const std::string head = " * Origin: ";
  // Unsigned: head and tail together must stay within 79 bytes.
  const size_t room = kOriginLineBytes - head.size() - tail.size();
  text += head + Printable(message.origin).substr(0, room) + tail + "\r";
  return text;
}

uint32_t NextMsgidSerial(uint32_t last, int64_t now_seconds) {
  const uint32_t clock =
      static_cast<uint32_t>(std::clamp<int64_t>(now_seconds, 0, int64_t{0xFFFFFFFF}));
  // last + 1 would wrap to 0 here.
  if (last == 0xFFFFFFFF) return clock;
  return std::max(clock, last + 1);
}

}  // namespace door::ftn
