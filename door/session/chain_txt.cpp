#include "door/session/chain_txt.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "door/codec/rounding.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/leading_number.h"

namespace door {
namespace {

// Packages write 30 to 37 lines; the door's fields end at line 31.
constexpr size_t kChainTxtLines = 31;

enum class ChainField {
  kUserName,
  kRealName,
  kUserAge,
  kUserSex,
  kScreenColumns,
  kScreenLines,
  kSecurityLevel,
  kAnsi,
  kSecondsLeft,
  kBaudRate,
  kDropPort,
  kBbsName,
  kSysopName,
  kUploads,
  kDownloads,
  kDteRate,
};

struct ChainLine {
  size_t line;  // 1-based
  ChainField field;
};

// The lines the door takes; every line not listed is read and passed over.
// Width comes before length: packages write 80 on line 9 and the 24 or 25
// that their DOOR.SYS gives as the screen length on line 10.
constexpr ChainLine kChainFields[] = {
    {2, ChainField::kUserName},        // the caller's alias
    {3, ChainField::kRealName},        // the caller's true name
    {5, ChainField::kUserAge},         // age in years
    {6, ChainField::kUserSex},         // "M" or "F"
    {9, ChainField::kScreenColumns},   // screen width
    {10, ChainField::kScreenLines},    // screen length (24 or 25)
    {11, ChainField::kSecurityLevel},  // security level
    {14, ChainField::kAnsi},           // 1 when the caller's terminal takes ANSI
    {16, ChainField::kSecondsLeft},    // seconds left, often with a fraction
    {20, ChainField::kBaudRate},       // connect speed; "KB" (the keyboard) reads 0
    {21, ChainField::kDropPort},       // serial port number
    {22, ChainField::kBbsName},        // the BBS's name
    {23, ChainField::kSysopName},      // the sysop's name
    {27, ChainField::kUploads},        // total uploads
    {29, ChainField::kDownloads},      // total downloads
    {31, ChainField::kDteRate},        // locked port speed; absent in 30-line files
};

void Store(ChainField field, const std::string& line) {
  switch (field) {
    case ChainField::kUserName:
      DoorSession.UserName = line;
      return;
    case ChainField::kRealName:
      DoorSession.RealName = line;
      return;
    case ChainField::kUserAge:
      DoorSession.UserAge = Number16(line);
      return;
    case ChainField::kUserSex:
      // Exact capitals; a small "m" is as good as not given.
      DoorSession.UserSex = line == "M" ? 1 : line == "F" ? 2 : 0;
      return;
    case ChainField::kScreenColumns:
      DoorSession.ScreenColumns = Number16(line);
      return;
    case ChainField::kScreenLines:
      DoorSession.ScreenLines = Number16(line);
      return;
    case ChainField::kSecurityLevel:
      DoorSession.SecurityLevel = Number16(line);
      return;
    case ChainField::kAnsi:
      // Stored as written: the file says 1 for ANSI, not -1, so a door must
      // test this flag for nonzero.
      DoorSession.Luseransi = Number16(line);
      return;
    case ChainField::kSecondsLeft:
      // "2700.00" and the like: a part second left over is no time at all.
      DoorSession.SecondsLeft = codec::ToInt32(std::floor(LeadingNumber(line)));
      return;
    case ChainField::kBaudRate:
      DoorSession.BaudRate = Number32(line);
      return;
    case ChainField::kDropPort:
      DoorSession.DropPort = Number16(line);
      return;
    case ChainField::kBbsName:
      DoorSession.BbsName = line;
      return;
    case ChainField::kSysopName:
      DoorSession.SysopName = line;
      return;
    case ChainField::kUploads:
      DoorSession.Uploads = Number16(line);
      return;
    case ChainField::kDownloads:
      DoorSession.Downloads = Number16(line);
      return;
    case ChainField::kDteRate:
      DoorSession.DteRate = Number32(line);
      return;
  }
}

}  // namespace

void ReadChainTxt() {
  std::vector<std::string> lines =
      ReadDropFile("CHAIN.TXT", kChainTxtLines, "CHAIN.TXT not found Error!");
  for (const ChainLine& entry : kChainFields) Store(entry.field, lines[entry.line - 1]);
}

}  // namespace door
