#include "door/session/tribbs_sys.h"

#include <cstddef>
#include <string>

#include "door/session/birth_date.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"

namespace door {
namespace {

constexpr size_t kTribbsSysLines = 17;

enum class TribbsField {
  kNames,
  kSecurityLevel,
  kAnsi,
  kMinutesLeft,
  kBirthDate,
  kDropPort,
  kBaudRate,
  kDteRate,
  kBbsName,
};

struct TribbsLine {
  size_t line;  // 1-based
  TribbsField field;
};

// The lines the door takes, in file order (the locked speed falls back on
// the connect speed read before it); every line not listed is passed over.
constexpr TribbsLine kTribbsFields[] = {
    {2, TribbsField::kNames},          // the caller's name
    {4, TribbsField::kSecurityLevel},  // security level
    {6, TribbsField::kAnsi},           // "Y" ANSI, "N" plain text
    {7, TribbsField::kMinutesLeft},    // minutes left in this call
    {10, TribbsField::kBirthDate},     // MM/DD/YY
    {12, TribbsField::kDropPort},      // serial port number
    {13, TribbsField::kBaudRate},      // connect speed; 0 = local caller
    {14, TribbsField::kDteRate},       // locked port speed; 0 = not locked
    {17, TribbsField::kBbsName},       // the BBS's name
};

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void Store(TribbsField field, const std::string& line) {
  switch (field) {
    case TribbsField::kNames:
      DoorSession.UserName = line;
      // The true name is the 30 characters just stored, blanks and all.
      DoorSession.RealName = DoorSession.UserName.str();
      return;
    case TribbsField::kSecurityLevel:
      DoorSession.SecurityLevel = Number16(line);
      return;
    case TribbsField::kAnsi:
      // Anything but exactly "Y" or "N" leaves the flag as it was.
      if (line == "Y") DoorSession.Luseransi = -1;
      if (line == "N") DoorSession.Luseransi = 0;
      return;
    case TribbsField::kMinutesLeft:
      // Minutes fit 16 bits; their seconds need 32 (32767 * 60 still fits).
      DoorSession.SecondsLeft = static_cast<int32_t>(Number16(line)) * 60;
      return;
    case TribbsField::kBirthDate:
      DoorSession.UserAge = AgeFromBirthDate(WithoutTrailingBlanks(line));
      return;
    case TribbsField::kDropPort:
      DoorSession.DropPort = Number16(line);
      return;
    case TribbsField::kBaudRate:
      DoorSession.BaudRate = Number32(line);
      return;
    case TribbsField::kDteRate:
      DoorSession.DteRate = Number32(line);
      // No locked speed: the line runs at the caller's speed.
      if (DoorSession.DteRate == 0) DoorSession.DteRate = DoorSession.BaudRate;
      return;
    case TribbsField::kBbsName:
      DoorSession.BbsName = line;
      return;
  }
}

}  // namespace

void ReadTribbsSys() {
  std::vector<std::string> lines =
      ReadDropFile("TRIBBS.SYS", kTribbsSysLines, "TRIBBS.SYS not found Error!");
  for (const TribbsLine& entry : kTribbsFields) Store(entry.field, lines[entry.line - 1]);
}

}  // namespace door
