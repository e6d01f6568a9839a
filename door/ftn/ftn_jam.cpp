/*
 * Reads a JAM base from its two files. ReadJamBase loads them and hands the bytes to ReadJamBytes,
 * which checks the base header and then walks the message headers, finding each next one from the
 * subfield length of the one before. A wanted message gets its names, address and control lines
 * from TakeSubfields, then its body from SplitFtnText. A broken header or subfield ends the walk
 * with a reason, while a text out of range costs only that message.
 */
#include "door/ftn/ftn_jam.h"

#include <utility>

#include "door/codec/ascii.h"
#include "door/ftn/ftn_bytes.h"
#include "door/platform/file_contents.h"
#include "door/platform/file_names.h"

namespace door::ftn {
namespace {

// The explicit length keeps the NUL, which is part of the signature.
constexpr std::string_view kSignature{"JAM\0", 4};
constexpr size_t kBaseHeaderBytes = 1024;
constexpr size_t kMessageHeaderBytes = 76;
constexpr size_t kSubfieldHeaderBytes = 8;

// Subfield kinds (LoID).
enum JamSubfield : uint16_t {
  kOriginAddress = 0,
  kSenderName = 2,
  kReceiverName = 3,
  kMsgId = 4,
  kReplyId = 5,
  kSubject = 6,
  kPid = 7,
  kFtsKludge = 2000,
  kSeenBy = 2001,
  kPath = 2002,
  kTzUtc = 2004,
};

std::string At(size_t offset) {
  return "header at offset " + std::to_string(offset);
}

// One subfield's data into the message.
void TakeSubfield(uint16_t id, std::string_view data, FtnMessage& message) {
  const std::string value = NulEnded(data);
  switch (id) {
    case kOriginAddress: {
      FtnAddress address;
      // The first address that parses wins; one that doesn't leaves the origin unset for a later
      // one to fill.
      if (!message.origin && ParseFtnAddress(value, address).empty()) message.origin = address;
      return;
    }
    case kSenderName:
      if (message.from.empty()) message.from = value;
      return;
    case kReceiverName:
      if (message.to.empty()) message.to = value;
      return;
    case kSubject:
      if (message.subject.empty()) message.subject = value;
      return;
    case kMsgId:
      // A second MSGID doesn't replace the first here, but its control line is still added.
      if (message.msgid.empty()) message.msgid = value;
      message.kludges.push_back("MSGID: " + value);
      return;
    case kReplyId:
      message.kludges.push_back("REPLY: " + value);
      return;
    case kPid:
      message.kludges.push_back("PID: " + value);
      return;
    case kFtsKludge:
      // No prefix: this kind's data brings its own name, as in "CHRS: CP437 2".
      message.kludges.push_back(value);
      return;
    case kSeenBy:
      message.kludges.push_back("SEEN-BY: " + value);
      return;
    case kPath:
      message.kludges.push_back("PATH: " + value);
      return;
    case kTzUtc:
      message.kludges.push_back("TZUTC: " + value);
      return;
    default:
      return;  // destination address, trace, files, flags: not the reader's
  }
}

// The subfields of the header at `offset`, `length` bytes at `at`.
std::string TakeSubfields(std::string_view subfields, size_t offset, FtnMessage& message) {
  size_t at = 0;
  while (at < subfields.size()) {
    if (subfields.size() - at < kSubfieldHeaderBytes) {
      return At(offset) + ": a subfield header runs past the subfields";
    }
    const uint16_t id = Le16(subfields, at);
    const uint32_t length = Le32(subfields, at + 4);
    at += kSubfieldHeaderBytes;
    // Compared with the bytes left instead of adding to at, so a huge length can't overflow the
    // sum. It also keeps at within the size, which the subtractions above rely on.
    if (length > subfields.size() - at) {
      return At(offset) + ": subfield " + std::to_string(id) + " of " + std::to_string(length) +
             " bytes runs past the subfields";
    }
    TakeSubfield(id, subfields.substr(at, length), message);
    at += length;
  }
  return {};
}

}  // namespace

// Works bit by bit, low bit first, without a table. An empty text gives back the start value,
// 0xFFFFFFFF.
uint32_t JamCrc32(std::string_view text) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : text) {
    crc ^= static_cast<unsigned char>(codec::AsciiLower(c));
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

std::string ReadJamBytes(std::string_view jhr, std::string_view jdt, uint32_t after, size_t most,
                         JamReading& reading) {
  // Cleared before any check, so an early error can't leave messages from a previous reading.
  reading = JamReading();
  if (jhr.size() < kBaseHeaderBytes) {
    return "base header: " + std::to_string(jhr.size()) + " bytes, a JAM base header is 1024";
  }
  if (jhr.substr(0, 4) != kSignature) return "base header: no JAM signature";
  reading.base.date_created = Le32(jhr, 4);
  reading.base.mod_counter = Le32(jhr, 8);
  reading.base.active_msgs = Le32(jhr, 12);
  reading.base.password_crc = Le32(jhr, 16);
  reading.base.base_msg_num = Le32(jhr, 20);

  // Each pass moves on by at least a message header, so the walk ends.
  size_t offset = kBaseHeaderBytes;
  // Only messages that are kept count towards most. Once it is reached the walk stops, and the
  // headers after that point are not checked.
  while (offset < jhr.size() && reading.messages.size() < most) {
    if (jhr.size() - offset < kMessageHeaderBytes) {
      return At(offset) + ": runs past the end of the headers";
    }
    const std::string_view header = jhr.substr(offset, kMessageHeaderBytes);
    if (header.substr(0, 4) != kSignature) return At(offset) + ": no JAM signature";
    const uint32_t subfield_length = Le32(header, 8);
    // The check above has made sure that a whole header fits, so this subtraction can't wrap.
    if (subfield_length > jhr.size() - offset - kMessageHeaderBytes) {
      return At(offset) + ": subfields of " + std::to_string(subfield_length) +
             " bytes run past the end of the headers";
    }
    const size_t here = offset;
    // Moved on before the continues below; a message passed over would otherwise be met again
    // without end.
    offset += kMessageHeaderBytes + subfield_length;

    const uint32_t number = Le32(header, 48);
    const uint32_t attribute = Le32(header, 52);
    // Decided before the subfields are parsed, so a bad subfield in a deleted or already read
    // message doesn't stop the walk.
    if (number <= after || (attribute & kJamDeleted) != 0) continue;
    FtnMessage message;
    message.number = number;
    const std::string why =
        TakeSubfields(jhr.substr(here + kMessageHeaderBytes, subfield_length), here, message);
    if (!why.empty()) return why;
    // 64 bits, so that the sum can't wrap: 0xFFFFFFF0 + 125 would be 109 in 32 bits and pass as
    // inside a text file of 273 bytes.
    const uint64_t text_offset = Le32(header, 60);
    const uint64_t text_length = Le32(header, 64);
    if (text_offset + text_length > jdt.size()) {
      reading.skipped.push_back("message " + std::to_string(number) + ": text of " +
                                std::to_string(text_length) + " bytes at " +
                                std::to_string(text_offset) + " is outside the " +
                                std::to_string(jdt.size()) + " bytes of text");
      continue;
    }
    const FtnTime written = FtnTimeFromSeconds(Le32(header, 36));
    message.date = written;
    message.date_text = FtnDateText(written);
    const std::string_view text = jdt.substr(text_offset, text_length);
    // With no NUL, find gives npos and the whole text is taken. Control lines in the text land
    // after those from the subfields.
    SplitFtnText(text.substr(0, text.find('\0')), false, message);
    reading.messages.push_back(std::move(message));
  }
  return {};
}

std::string ReadJamBase(const std::string& base, uint32_t after, size_t most, JamReading& reading) {
  reading = JamReading();
  std::string jhr;
  std::string jdt;
  std::string error =
      platform::ReadWholeFile(platform::ResolvePath(base + ".jhr"), kMaxJamFileBytes, jhr);
  // The texts are read only if the headers were, so the error is about the first file that failed.
  if (error.empty()) {
    error = platform::ReadWholeFile(platform::ResolvePath(base + ".jdt"), kMaxJamFileBytes, jdt);
  }
  if (!error.empty()) return error;
  return ReadJamBytes(jhr, jdt, after, most, reading);
}

}  // namespace door::ftn
