#include "door/session/door32_sys.h"

#include <cstddef>
#include <string>
#include <vector>

#include "door/codec/rounding.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/file_exists.h"
#include "door/session/leading_number.h"
#include "door/session/text_lines.h"

namespace door {
namespace {

constexpr size_t kDoor32SysLines = 11;
// A line longer than any value the file holds is cut here.
constexpr size_t kDoor32LineBytes = 1024;

constexpr int32_t kCommLocal = 0;
constexpr int32_t kCommSerial = 1;
constexpr int32_t kCommTelnet = 2;

enum class Door32Field {
  kCommType,
  kHandle,
  kBaudRate,
  kRealName,
  kUserName,
  kSecurityLevel,
  kMinutesLeft,
  kEmulation,
  kNodeNumber,
};

struct Door32SysLine {
  size_t line;  // 1-based
  Door32Field field;
};

// The lines the door takes, in file order; lines 4 (the BBS software and
// its version) and 5 (the caller's record number) are passed over.
constexpr Door32SysLine kDoor32Fields[] = {
    {1, Door32Field::kCommType},       // 0 local, 1 serial, 2 telnet
    {2, Door32Field::kHandle},         // comm port or socket handle
    {3, Door32Field::kBaudRate},       // connect speed
    {6, Door32Field::kRealName},       // the caller's real name
    {7, Door32Field::kUserName},       // the caller's handle or alias
    {8, Door32Field::kSecurityLevel},  // security level
    {9, Door32Field::kMinutesLeft},    // minutes left in this call
    {10, Door32Field::kEmulation},     // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 Max Graphics
    {11, Door32Field::kNodeNumber},    // the node the caller is on
};

bool StartsWithNumber(const std::string& line) {
  const size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  size_t digit = at;
  if (line[digit] == '+' || line[digit] == '-') ++digit;
  return digit < line.size() && line[digit] >= '0' && line[digit] <= '9';
}

platform::Door32Line LineOf(const std::string& comm_type, const std::string& handle) {
  return platform::Door32Line{StartsWithNumber(comm_type) ? Number32(comm_type) : -1,
                              Number32(handle)};
}

struct Door32Reading {
  platform::Door32Line line;
};

void Store(Door32Field field, const std::string& text, Door32Reading& reading) {
  switch (field) {
    case Door32Field::kCommType:
      // Garbage here says nothing of the line, and is never taken as the
      // sysop at the keyboard: the door would run on with nobody there.
      reading.line.comm_type = StartsWithNumber(text) ? Number32(text) : -1;
      return;
    case Door32Field::kHandle:
      reading.line.handle = Number32(text);
      // The port as the other readers give it: none for the sysop at the
      // keyboard, COM1 for a serial line (a Windows port handle means
      // nothing here), and for a socket the handle itself.
      switch (reading.line.comm_type) {
        case kCommLocal:
          DoorSession.DropPort = 0;
          return;
        case kCommSerial:
          DoorSession.DropPort = 1;
          return;
        case kCommTelnet:
        default:
          DoorSession.DropPort = Number16(text);
          return;
      }
    case Door32Field::kBaudRate:
      // A local session has no speed, whatever the package writes there.
      DoorSession.BaudRate = reading.line.comm_type == kCommLocal ? 0 : Number32(text);
      return;
    case Door32Field::kRealName:
      DoorSession.RealName = text;
      return;
    case Door32Field::kUserName:
      DoorSession.UserName = text;
      return;
    case Door32Field::kSecurityLevel:
      DoorSession.SecurityLevel = Number16(text);
      return;
    case Door32Field::kMinutesLeft:
      DoorSession.SecondsLeft = codec::ToInt32(LeadingNumber(text) * 60.0);
      return;
    case Door32Field::kEmulation:
      // ANSI and every emulation above it draw ANSI colour.
      DoorSession.Luseransi = Number16(text) >= 1 ? -1 : 0;
      return;
    case Door32Field::kNodeNumber:
      DoorSession.NodeNumber = Number16(text);
      return;
  }
}

}  // namespace

void ReadDoor32Sys() {
  std::vector<std::string> lines =
      ReadDropFile("DOOR32.SYS", kDoor32SysLines, "DOOR32.SYS not found Error!");
  Door32Reading reading;
  for (const Door32SysLine& entry : kDoor32Fields) {
    Store(entry.field, lines[entry.line - 1], reading);
  }
  platform::SetDoor32Line(reading.line);
}

std::optional<platform::Door32Line> ReadDoor32Line() {
  if (!FileExists("DOOR32.SYS")) return std::nullopt;
  std::vector<std::string> lines = ReadTextLines("DOOR32.SYS", 2, kDoor32LineBytes);
  if (lines.empty()) return std::nullopt;
  lines.resize(2);
  return LineOf(lines[0], lines[1]);
}

}  // namespace door
