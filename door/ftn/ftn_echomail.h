// The text of an echomail message as a door writes it for its tosser: the
// AREA line, the kludges (MSGID, PID or TID, CHRS, TZUTC), the body, the
// tear and origin lines; and the MSGID serial that keeps each message of
// an address unique. Pure. SEEN-BY and PATH are the tosser's to add.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/ftn/ftn_address.h"

namespace door::ftn {

// Whether the program line is the writer's (PID) or a tosser's (TID).
enum class ProgramKludge { kPid, kTid };

struct FtnEchomail {
  std::string area;     // the echo's tag, e.g. "FSX_DAT"
  FtnAddress from;      // the BBS's own address, for MSGID and the origin line
  uint32_t serial = 0;  // MSGID serial: NextMsgidSerial gives one
  std::string program;  // "Zindo 2.0": the PID/TID line and the tear line
  ProgramKludge program_kludge = ProgramKludge::kPid;
  int utc_offset_minutes = 0;     // the TZUTC line: local time minus UTC
  std::vector<std::string> body;  // the lines, without line ends
  std::string origin;             // the origin line's text: the BBS's name
};

// The whole text, every line ended by CR:
//   AREA:TAG / ^AMSGID: ADDRESS SERIAL / ^APID: PROGRAM / ^ACHRS: CP437 2 /
//   ^ATZUTC: [-]HHMM / body / --- PROGRAM /  * Origin: TEXT (ADDRESS)
// Nothing given can make a line of another kind: CR, LF and NUL are left
// out of every field, 0x01 out of the body, every control byte out of the
// area, program and origin. The tear line is cut to 35 bytes and the origin
// line to 79, its address always kept whole; the offset is clamped to
// within a day.
std::string EchomailText(const FtnEchomail& message);

// The serial for the next message of an address, given the last one used
// and the time now (seconds since 1970): the clock's seconds, or one more
// than the last when that is not below it. Strictly increasing for the
// caller that keeps the last serial (in a file, say); and a caller that has
// lost it still starts at the clock, above every serial given before, as
// long as it has given fewer than one a second on average. 32 bits of
// seconds last until 2106; after 0xFFFFFFFF it starts over at the clock.
uint32_t NextMsgidSerial(uint32_t last, int64_t now_seconds);

}  // namespace door::ftn
