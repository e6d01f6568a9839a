#include "door/session/door_sys.h"

#include <cstddef>
#include <string>

#include "door/session/door_session.h"
#include "door/session/drop_file.h"

namespace door {
namespace {

// DOOR.SYS has grown to 52 lines over the years; the door needs the first 29
// and never looks further.
constexpr size_t kDoorSysLines = 29;

enum class DoorSysField {
  kDropPort,
  kBaudRate,
  kNodeNumber,
  kDteRate,
  kNames,
  kSecurityLevel,
  kSecondsLeft,
  kGraphics,
  kScreenLines,
  kUploads,
  kDownloads,
};

struct DoorSysLine {
  size_t line;  // 1-based, as sysops count them
  DoorSysField field;
};

// The lines the door takes; every line not listed is read and passed over.
constexpr DoorSysLine kDoorSysFields[] = {
    {1, DoorSysField::kDropPort},        // "COM1:": the fourth character is the port
    {2, DoorSysField::kBaudRate},        // the caller's connect speed; 0 = local caller
    {4, DoorSysField::kNodeNumber},      // the node the caller is on
    {5, DoorSysField::kDteRate},         // the locked port speed; "N" (none) reads 0
    {10, DoorSysField::kNames},          // the caller's name, as UserName and RealName
    {15, DoorSysField::kSecurityLevel},  // the caller's security level
    {18, DoorSysField::kSecondsLeft},    // seconds left in this call
    {20, DoorSysField::kGraphics},       // "GR" when the caller's terminal takes ANSI
    {21, DoorSysField::kScreenLines},    // the caller's screen length
    {28, DoorSysField::kUploads},        // total uploads
    {29, DoorSysField::kDownloads},      // total downloads
};

// Only the fourth character counts, as a digit: "COM1:" and "COM1" give 1,
// and "COM10:" gives 1 as well (the door has always read one digit here).
// A line too short to have a fourth character gives 0.
int16_t PortDigit(const std::string& line) {
  if (line.size() < 4 || line[3] < '0' || line[3] > '9') return 0;
  return static_cast<int16_t>(line[3] - '0');
}

void Store(DoorSysField field, const std::string& line) {
  switch (field) {
    case DoorSysField::kDropPort:
      DoorSession.DropPort = PortDigit(line);
      return;
    case DoorSysField::kBaudRate:
      DoorSession.BaudRate = Number32(line);
      return;
    case DoorSysField::kNodeNumber:
      DoorSession.NodeNumber = Number16(line);
      return;
    case DoorSysField::kDteRate:
      DoorSession.DteRate = Number32(line);
      return;
    case DoorSysField::kNames:
      DoorSession.UserName = line;
      DoorSession.RealName = line;
      return;
    case DoorSysField::kSecurityLevel:
      DoorSession.SecurityLevel = Number16(line);
      return;
    case DoorSysField::kSecondsLeft:
      DoorSession.SecondsLeft = Number32(line);
      return;
    case DoorSysField::kGraphics:
      // Exactly "GR": "gr", "NG" and "7E" leave the caller without ANSI.
      if (line == "GR") DoorSession.Luseransi = -1;
      return;
    case DoorSysField::kScreenLines:
      DoorSession.ScreenLines = Number16(line);
      return;
    case DoorSysField::kUploads:
      DoorSession.Uploads = Number16(line);
      return;
    case DoorSysField::kDownloads:
      DoorSession.Downloads = Number16(line);
      return;
  }
}

}  // namespace

void ReadDoorSys() {
  // Always DOOR.SYS in the node's directory, whatever case the BBS wrote
  // its name in.
  std::vector<std::string> lines =
      ReadDropFile("DOOR.SYS", kDoorSysLines, "DOOR.SYS not found Error!");
  for (const DoorSysLine& entry : kDoorSysFields) Store(entry.field, lines[entry.line - 1]);
}

}  // namespace door
