// JAM message bases (.jhr headers, .jdt texts) as a tosser keeps an echo:
// a pure reader over the bytes of the two files that walks the headers one
// after the other, a thin reader of the files, and JAM's CRC-32. Reads
// only; trusts no index (.jdx), no CRC field and no length it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/ftn/ftn_message.h"

namespace door::ftn {

// Each of .jhr and .jdt is read whole, up to this. A one-liner echo grows
// by a few hundred bytes a post, so 64 MiB is a hundred thousand posts and
// more; a sysop packs or purges a base long before (crashmaint), and a
// base of junk this size is refused instead of filling the door's memory.
inline constexpr size_t kMaxJamFileBytes = 64u << 20;

// The message attribute bit the reader looks at.
inline constexpr uint32_t kJamDeleted = 0x80000000;

// The base header at the start of .jhr.
struct JamBaseHeader {
  uint32_t date_created = 0;
  uint32_t mod_counter = 0;
  uint32_t active_msgs = 0;
  uint32_t password_crc = 0xFFFFFFFF;  // 0xFFFFFFFF: no password
  uint32_t base_msg_num = 1;
};

struct JamReading {
  JamBaseHeader base;
  // Numbered by their MsgNum, in the order the base keeps them (appended,
  // so by number). The subfields become the common shape: sender, receiver
  // and subject; the origin address; MSGID, REPLY, PID, other kludges,
  // SEEN-BY, PATH and TZUTC as control lines, in the order they come.
  std::vector<FtnMessage> messages;
  // Messages passed over, each with why: a text outside .jdt.
  std::vector<std::string> skipped;
};

// The CRC-32 JAM keeps of names and MSGIDs: of the text in small letters
// (ASCII), started at 0xFFFFFFFF, with no final inversion. For a writer;
// the reader never relies on a CRC field, which some tossers write wrong.
uint32_t JamCrc32(std::string_view text);

// Reads the messages with MsgNum above `after` that are not deleted, at
// most `most` of them (the caller asks again after the last it got). Each
// text is .jdt's TxtLen bytes at TxtOffset, up to the first NUL. Returns ""
// or why the walk of the headers stopped (a header without its signature,
// a length past the end of .jhr); `reading` holds what was read before.
std::string ReadJamBytes(std::string_view jhr, std::string_view jdt, uint32_t after, size_t most,
                         JamReading& reading);

// The same from the files `base`.jhr and `base`.jdt (the extension in any
// case), each read whole up to kMaxJamFileBytes.
std::string ReadJamBase(const std::string& base, uint32_t after, size_t most, JamReading& reading);

}  // namespace door::ftn
