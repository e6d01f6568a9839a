#include "door/session/dorinfo.h"

#include <cstddef>
#include <string>

#include "door/codec/number_text.h"
#include "door/codec/rounding.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/leading_number.h"

namespace door {
namespace {

// Packages add a thirteenth line (a flag of their own); the door's fields
// end at line 12.
constexpr size_t kDorInfoLines = 12;

enum class DorInfoField {
  kBbsName,
  kSysopFirst,
  kSysopLast,
  kDropPort,
  kBaudRate,
  kUserFirst,
  kUserLast,
  kGraphics,
  kSecurityLevel,
  kMinutesLeft,
};

struct DorInfoLine {
  size_t line;  // 1-based
  DorInfoField field;
};

// The lines the door takes; every line not listed is read and passed over.
constexpr DorInfoLine kDorInfoFields[] = {
    {1, DorInfoField::kBbsName},         // the BBS's name
    {2, DorInfoField::kSysopFirst},      // the sysop's first name, kept for line 3
    {3, DorInfoField::kSysopLast},       // the sysop's last name (may be empty)
    {4, DorInfoField::kDropPort},        // "COM1": the number from the fourth character
    {5, DorInfoField::kBaudRate},        // "38400 BAUD,N,8,1": the speed before the blank
    {7, DorInfoField::kUserFirst},       // the caller's first name, kept for line 8
    {8, DorInfoField::kUserLast},        // the caller's last name (empty for an alias)
    {10, DorInfoField::kGraphics},       // 0 = plain text, any other number = ANSI
    {11, DorInfoField::kSecurityLevel},  // security level
    {12, DorInfoField::kMinutesLeft},    // minutes left in this call
};

struct KeptNames {
  std::string sysop_first;
  std::string user_first;
};

// The speed is the text before the first blank; blanks in front of it are
// passed over first, as for every number, so " 2400 BAUD" is 2400, not a
// local caller. A line without a blank is the speed as a whole.
int32_t LineSpeed(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  size_t blank = line.find_first_of(" \t", start);
  return Number32(line.substr(start, blank == std::string::npos ? blank : blank - start));
}

void Store(DorInfoField field, const std::string& line, KeptNames& kept) {
  switch (field) {
    case DorInfoField::kBbsName:
      DoorSession.BbsName = line;
      return;
    case DorInfoField::kSysopFirst:
      kept.sysop_first = line;
      return;
    case DorInfoField::kSysopLast:
      DoorSession.SysopName = kept.sysop_first + " " + line;
      return;
    case DorInfoField::kDropPort:
      // "COM1" and "COM1:" give 1, "COM10" gives 10; a shorter line gives 0.
      DoorSession.DropPort = line.size() > 3 ? Number16(line.substr(3)) : 0;
      return;
    case DorInfoField::kBaudRate:
      DoorSession.BaudRate = LineSpeed(line);
      return;
    case DorInfoField::kUserFirst:
      kept.user_first = line;
      return;
    case DorInfoField::kUserLast:
      DoorSession.UserName = kept.user_first + " " + line;
      return;
    case DorInfoField::kGraphics:
      DoorSession.Luseransi = Number16(line) != 0 ? -1 : 0;
      return;
    case DorInfoField::kSecurityLevel:
      DoorSession.SecurityLevel = Number16(line);
      return;
    case DorInfoField::kMinutesLeft:
      DoorSession.SecondsLeft = codec::ToInt32(LeadingNumber(line) * 60.0);
      return;
  }
}

}  // namespace

std::string DorInfoName(int16_t node) {
  return "DORINFO" + NumberText(node) + ".DEF";
}

void ReadDorInfo(int16_t& node) {
  std::string name = DorInfoName(node);
  std::vector<std::string> lines = ReadDropFile(name, kDorInfoLines, name + " not found Error!");
  KeptNames kept;
  for (const DorInfoLine& entry : kDorInfoFields) Store(entry.field, lines[entry.line - 1], kept);
}

}  // namespace door
