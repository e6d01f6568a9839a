// Stored *.MSG message folders, one file a message (N.msg), as a tosser
// keeps an echo: a pure reader of one file's bytes, and a thin lister that
// reads a folder's messages after a given number. Reads only; never writes
// a message or the high-water mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/ftn/ftn_message.h"

namespace door::ftn {

// Bounds: a stored message is a header and a text of some kilobytes; a
// megabyte is far beyond one and keeps a stray big file from being read
// whole. A folder of more names than this is not one a tosser keeps
// (they are renumbered or purged long before).
inline constexpr size_t kMaxMsgFileBytes = 1u << 20;
inline constexpr size_t kMaxMsgFolderNames = 100000;

// The 190-byte header's numbers. On 64-bit machines some tossers write
// the nodes and nets as 0 (and junk after the names' NULs): take addresses
// from the message's kludges and origin line.
struct FtnMsgHeader {
  uint16_t times_read = 0;
  uint16_t dest_node = 0;
  uint16_t orig_node = 0;
  uint16_t cost = 0;
  uint16_t orig_net = 0;
  uint16_t dest_net = 0;
  // The eight bytes after destNet, as the 4D-aware programs use them.
  uint16_t dest_zone = 0;
  uint16_t orig_zone = 0;
  uint16_t dest_point = 0;
  uint16_t orig_point = 0;
  uint16_t reply_to = 0;
  uint16_t attribute = 0;
  uint16_t next_reply = 0;
};

// Reads one stored message from the bytes of its file: each name field up
// to its first NUL (or its whole width), the text up to its first NUL (or
// the end of the file), split by SplitFtnText (no AREA line: the tosser took
// it). Returns "" or why the bytes are no message (shorter than the header).
std::string ReadMsgBytes(std::string_view bytes, FtnMessage& message,
                         FtnMsgHeader* header = nullptr);

// Whether `message` is the high-water mark that a tosser keeps as 1.msg
// (the subject "HighWater mark" and no text): it is no message of the echo.
bool IsHighWaterMark(const FtnMessage& message);

// The message number of a file name "N.msg" in any case (1 to 4294967295,
// no sign, no blanks, at most ten digits); 0 for any other name.
uint32_t MsgFileNumber(std::string_view name);

struct MsgFolderReading {
  std::vector<FtnMessage> messages;  // numbered as their files, in number order
  // Files passed over, each with why: too big, unreadable, too short.
  std::vector<std::string> skipped;
};

// Reads the messages of the folder `folder` with numbers above `after`,
// lowest first, at most `most` of them (the caller asks again after the
// last one it got), leaving out a high-water mark 1.msg. Returns "" or why
// the folder cannot be listed; `reading` holds what was read.
std::string ReadMsgFolder(const std::string& folder, uint32_t after, size_t most,
                          MsgFolderReading& reading);

}  // namespace door::ftn
