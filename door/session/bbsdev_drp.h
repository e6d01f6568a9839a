// Reads BBSDEV.DRP, the drop file of today's BBSes (its path in BBSDEV_DRP):
// a pure parse of its 19 lines that checks every one, then the caller's
// fields into DoorSession and the line and character set for the caller's
// line. Opens no line itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/line_name.h"

namespace door {

// The communications types the door can open; any other is kOther.
enum class BbsdevComm {
  kLocal,   // the sysop at the console: no line
  kStdio,   // the caller on standard input and output
  kSocket,  // the caller's telnet connection, an inherited socket
  kSerial,  // a serial port by its device path
  kOther,   // winserial, uart, fossil or anything else: not a line here
};

// What a BBSDEV.DRP says, every line checked. Texts are as the file writes
// them (UTF-8).
struct BbsdevDrp {
  // Empty for a sound file; else the record that names the first bad line
  // and what it must hold ("BBSDEV.DRP line 6: screen width "0" is not
  // 1-65535"). The fields after it are then not all filled.
  std::string problem;
  // A line the door goes on without: an encoding it does not speak.
  std::string notice;
  std::string comm_type;  // line 2 as written
  BbsdevComm comm = BbsdevComm::kLocal;
  int socket = -1;       // line 3 for a socket: its descriptor
  std::string device;    // line 3 for a serial port: its path
  std::string alias;     // line 4
  std::string user_key;  // line 5
  uint32_t screen_width = 0;
  uint32_t screen_height = 0;
  bool ansi = false;
  bool rip = false;
  std::string cterm;  // line 10, may be empty
  // Line 11 in seconds since 1970-01-01 UTC; none: no limit.
  std::optional<int64_t> deadline;
  std::string encoding;  // line 12 as written
  bool utf8 = false;     // the caller's terminal speaks UTF-8
  std::string language;
  std::string software;
  std::string board_name;
  std::string sysop_alias;
  uint32_t access_level = 0;  // a number as written; sysop 255, cosysop 254
  uint32_t node = 0;
  bool local_display = false;
};

// The lines of a BBSDEV.DRP (as text_lines.h splits them), checked.
BbsdevDrp ParseBbsdevLines(std::vector<std::string> lines);
// The same from the file's bytes: CR LF or LF ends, a byte-order mark
// skipped, long lines cut, lines after the 19th never looked at.
BbsdevDrp ParseBbsdevDrp(std::string_view bytes);

// The time limit a deadline leaves at `now` (both in seconds since 1970
// UTC): never below 0, never above what SecondsLeft holds; no deadline
// gives a day, as packages give a sysop.
int32_t SecondsLeftAt(std::optional<int64_t> deadline, int64_t now);

// The caller's line that the file gives: kNone for local, kBad naming the
// type for one the door cannot open.
platform::LineName BbsdevLineName(const BbsdevDrp& drp);

// Reads the file BBSDEV_DRP names (BBSDEV.DRP in the current directory,
// any case, when it is unset), fills the caller's fields, and names the
// line and the character set for DoorStart to open (unless DOOR_LINE names
// another line). A missing, empty or malformed file ends the door as a
// missing drop file does, its record naming the bad line.
void ReadBbsdevDrp();

// Whether BBSDEV_DRP names a file: the door then reads it for the caller.
bool BbsdevDrpGiven();

}  // namespace door
