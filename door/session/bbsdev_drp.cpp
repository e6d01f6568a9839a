#include "door/session/bbsdev_drp.h"

#include <climits>
#include <cstdlib>
#include <utility>

#include "door/codec/ascii.h"
#include "door/codec/civil_date.h"
#include "door/codec/decimal.h"
#include "door/codec/rounding.h"
#include "door/codec/utf8.h"
#include "door/platform/charset_line.h"
#include "door/platform/machine.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/drop_file.h"
#include "door/session/text_lines.h"

namespace door {
namespace {

constexpr size_t kBbsdevLines = 19;
// Every value is short; a longer line is cut here and its rest skipped.
constexpr size_t kBbsdevLineBytes = 1024;
// A value quoted in a record is cut here, so a garbage line makes a short
// one; a path is cut only where no sysop's path reaches.
constexpr size_t kShownBytes = 40;
constexpr size_t kShownPathBytes = 1024;
// The longest charset name there is.
constexpr size_t kCharsetNameBytes = 40;
// A socket or a serial port has no speed the door could set; the door still
// needs one for a caller on a line (0 means the sysop at the console).
constexpr int32_t kRemoteSpeed = 115200;
// No deadline: a day, what packages write for a sysop without a limit.
constexpr int32_t kNoLimitSeconds = 24 * 60 * 60;
constexpr uint32_t kSysopLevel = 255;
constexpr uint32_t kCosysopLevel = 254;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The fields, in file order, and how a record names each.
enum class BbsdevField {
  kVersion,
  kCommType,
  kCommParams,
  kAlias,
  kUserKey,
  kScreenWidth,
  kScreenHeight,
  kAnsi,
  kRip,
  kCterm,
  kDeadline,
  kEncoding,
  kLanguage,
  kSoftware,
  kBoardName,
  kSysopAlias,
  kAccessLevel,
  kNodeNumber,
  kLocalDisplay,
};

struct BbsdevLine {
  BbsdevField field;
  const char* name;  // as a record names it
};

// Line 1 first: the table's index is the line number less one.
constexpr BbsdevLine kBbsdevFields[kBbsdevLines] = {
    {BbsdevField::kVersion, "version"},                       // 1.0, or a later 1.x
    {BbsdevField::kCommType, "communications type"},          // local, stdio, socket, serial, ...
    {BbsdevField::kCommParams, "communications parameters"},  // descriptor, device or empty
    {BbsdevField::kAlias, "user alias"},                      // not empty, case kept
    {BbsdevField::kUserKey, "unique user key"},               // opaque, not empty
    {BbsdevField::kScreenWidth, "screen width"},              // 1-65535
    {BbsdevField::kScreenHeight, "screen height"},            // 1-65535
    {BbsdevField::kAnsi, "ANSI"},                             // Y or N
    {BbsdevField::kRip, "RIP"},                               // Y or N
    {BbsdevField::kCterm, "CTerm version"},                   // anything, may be empty
    {BbsdevField::kDeadline, "logoff deadline"},              // YYYY-MM-DDTHH:MM:SSZ or empty
    {BbsdevField::kEncoding, "encoding"},                     // an IANA charset name
    {BbsdevField::kLanguage, "language"},                     // a BCP 47 tag
    {BbsdevField::kSoftware, "BBS software"},                 // not empty
    {BbsdevField::kBoardName, "board name"},                  // not empty
    {BbsdevField::kSysopAlias, "sysop alias"},                // not empty
    {BbsdevField::kAccessLevel, "access level"},              // a number, sysop or cosysop
    {BbsdevField::kNodeNumber, "node number"},                // a number
    {BbsdevField::kLocalDisplay, "show local display"},       // Y or N
};

// A value as a record quotes it: control bytes as '.', cut short.
std::string Shown(std::string_view value, size_t most = kShownBytes) {
  std::string shown;
  for (size_t i = 0; i < value.size() && i < most; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    shown += c < 0x20 || c == 0x7F ? '.' : static_cast<char>(c);
  }
  if (value.size() > most) shown += "...";
  return shown;
}

std::string Quoted(std::string_view value) {
  return "\"" + Shown(value) + "\"";
}

std::string AtLine(size_t line) {
  return "BBSDEV.DRP line " + std::to_string(line) + ": ";
}

// A run of digits and nothing else, saturating at `most`.
std::optional<uint32_t> Digits(std::string_view text, uint32_t most) {
  uint32_t value = 0;
  const size_t digits = codec::LeadingDecimal(text, most, value);
  if (digits == 0 || digits != text.size()) return std::nullopt;
  return value;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsLetterOrDigit(char c) {
  return IsLetter(c) || codec::IsDecimalDigit(c);
}

std::optional<bool> YesNo(std::string_view text) {
  if (text == "Y") return true;
  if (text == "N") return false;
  return std::nullopt;
}

// "1.0" and any later 1.x: a later minor version only appends lines.
bool VersionOne(std::string_view text) {
  if (!text.starts_with("1.")) return false;
  return Digits(text.substr(2), UINT32_MAX).has_value();
}

// "YYYY-MM-DDTHH:MM:SSZ" in seconds since 1970 UTC, or none for any other
// text or a date that is not in the calendar. Second 60 is a leap second.
std::optional<int64_t> UtcSeconds(std::string_view text) {
  constexpr std::string_view kForm = "9999-99-99T99:99:99Z";
  if (text.size() != kForm.size()) return std::nullopt;
  for (size_t i = 0; i < kForm.size(); ++i) {
    const bool ok = kForm[i] == '9' ? codec::IsDecimalDigit(text[i]) : text[i] == kForm[i];
    if (!ok) return std::nullopt;
  }
  auto number = [&text](size_t at, size_t width) {
    int64_t value = 0;
    for (size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int64_t year = number(0, 4);
  const int64_t month = number(5, 2);
  const int64_t day = number(8, 2);
  const int64_t hour = number(11, 2);
  const int64_t minute = number(14, 2);
  const int64_t second = number(17, 2);
  if (month < 1 || month > 12 || day < 1 || day > codec::DaysInMonth(year, month))
    return std::nullopt;
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return codec::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// A charset name as the IANA registry writes them: 1-40 of the characters
// a MIME charset name may hold.
bool CharsetName(std::string_view text) {
  if (text.empty() || text.size() > kCharsetNameBytes) return false;
  for (char c : text) {
    const bool ok = IsLetterOrDigit(c) ||
                    std::string_view("!#$%&'+-^_`{}~.:").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// The registry's names for the two character sets the door speaks, any
// case (charset names are not case-sensitive).
bool IsUtf8Name(const std::string& lower) {
  return lower == "utf-8" || lower == "csutf8";
}
bool IsCp437Name(const std::string& lower) {
  return lower == "ibm437" || lower == "cp437" || lower == "437" || lower == "cspc8codepage437";
}

// A well-formed BCP 47 tag in its shape: subtags of 1-8 letters and digits
// joined by '-', the first of 2-8 letters, or "x" or "i" before more.
bool LanguageTag(std::string_view text) {
  size_t index = 0;
  bool singleton_first = false;
  while (true) {
    const size_t dash = text.find('-');
    const std::string_view subtag = text.substr(0, dash);
    if (subtag.empty() || subtag.size() > 8) return false;
    for (char c : subtag) {
      if (!IsLetterOrDigit(c)) return false;
    }
    if (index == 0) {
      const std::string lower = codec::LowerAscii(std::string(subtag));
      singleton_first = lower == "x" || lower == "i";
      if (!singleton_first) {
        if (subtag.size() < 2) return false;
        for (char c : subtag) {
          if (!IsLetter(c)) return false;
        }
      }
    }
    ++index;
    if (dash == std::string_view::npos) break;
    text.remove_prefix(dash + 1);
  }
  return !singleton_first || index > 1;
}

// Where a line that must not be empty is kept.
std::string& TextOf(BbsdevField field, BbsdevDrp& drp) {
  switch (field) {
    case BbsdevField::kUserKey:
      return drp.user_key;
    case BbsdevField::kSoftware:
      return drp.software;
    case BbsdevField::kBoardName:
      return drp.board_name;
    case BbsdevField::kSysopAlias:
      return drp.sysop_alias;
    case BbsdevField::kAlias:
    default:
      return drp.alias;
  }
}

// Checks one line into `drp`; the record for a bad value, else empty.
std::string Take(size_t line, BbsdevField field, const std::string& text, BbsdevDrp& drp) {
  const std::string at = AtLine(line) + kBbsdevFields[line - 1].name;
  switch (field) {
    case BbsdevField::kVersion:
      if (!VersionOne(text)) return at + " " + Quoted(text) + " is not 1.x";
      return {};
    case BbsdevField::kCommType:
      drp.comm_type = text;
      if (text.empty()) return at + " is empty";
      if (text == "local") {
        drp.comm = BbsdevComm::kLocal;
      } else if (text == "stdio") {
        drp.comm = BbsdevComm::kStdio;
      } else if (text == "socket") {
        drp.comm = BbsdevComm::kSocket;
      } else if (text == "serial") {
        drp.comm = BbsdevComm::kSerial;
      } else {
        // Refused when the line opens, as a port the door cannot use.
        drp.comm = BbsdevComm::kOther;
      }
      return {};
    case BbsdevField::kCommParams:
      switch (drp.comm) {
        case BbsdevComm::kLocal:
        case BbsdevComm::kStdio:
          if (!text.empty()) {
            return at + " " + Quoted(text) + " is not empty for " + drp.comm_type;
          }
          return {};
        case BbsdevComm::kSocket: {
          const std::optional<uint32_t> fd = Digits(text, UINT32_MAX);
          if (!fd || *fd > INT_MAX) {
            return at + " " + Quoted(text) + " is not a descriptor 0-2147483647";
          }
          drp.socket = static_cast<int>(*fd);
          return {};
        }
        case BbsdevComm::kSerial:
          if (text.empty()) return at + " is empty: a serial port needs its device";
          drp.device = text;
          return {};
        case BbsdevComm::kOther:
          return {};
      }
      return {};
    case BbsdevField::kAlias:
    case BbsdevField::kUserKey:
    case BbsdevField::kSoftware:
    case BbsdevField::kBoardName:
    case BbsdevField::kSysopAlias:
      if (text.empty()) return at + " is empty";
      TextOf(field, drp) = text;
      return {};
    case BbsdevField::kScreenWidth:
    case BbsdevField::kScreenHeight: {
      const std::optional<uint32_t> size = Digits(text, UINT32_MAX);
      if (!size || *size < 1 || *size > 65535) {
        return at + " " + Quoted(text) + " is not 1-65535";
      }
      (field == BbsdevField::kScreenWidth ? drp.screen_width : drp.screen_height) = *size;
      return {};
    }
    case BbsdevField::kAnsi:
    case BbsdevField::kRip:
    case BbsdevField::kLocalDisplay: {
      const std::optional<bool> flag = YesNo(text);
      if (!flag) return at + " " + Quoted(text) + " is not Y or N";
      (field == BbsdevField::kAnsi  ? drp.ansi
       : field == BbsdevField::kRip ? drp.rip
                                    : drp.local_display) = *flag;
      return {};
    }
    case BbsdevField::kCterm:
      drp.cterm = text;
      return {};
    case BbsdevField::kDeadline:
      if (text.empty()) return {};
      drp.deadline = UtcSeconds(text);
      if (!drp.deadline) {
        return at + " " + Quoted(text) + " is not YYYY-MM-DDTHH:MM:SSZ or empty";
      }
      return {};
    case BbsdevField::kEncoding: {
      drp.encoding = text;
      if (!CharsetName(text)) return at + " " + Quoted(text) + " is not a charset name";
      const std::string lower = codec::LowerAscii(text);
      drp.utf8 = IsUtf8Name(lower);
      if (!drp.utf8 && !IsCp437Name(lower)) {
        // The caller still reads letters and digits: the door goes on.
        drp.notice = at + " " + Quoted(text) + " is not UTF-8 or IBM437: sending code page 437";
      }
      return {};
    }
    case BbsdevField::kLanguage:
      if (!LanguageTag(text)) return at + " " + Quoted(text) + " is not a BCP 47 tag";
      drp.language = text;
      return {};
    case BbsdevField::kAccessLevel: {
      if (text == "sysop") {
        drp.access_level = kSysopLevel;
        return {};
      }
      if (text == "cosysop") {
        drp.access_level = kCosysopLevel;
        return {};
      }
      const std::optional<uint32_t> level = Digits(text, UINT32_MAX);
      if (!level) return at + " " + Quoted(text) + " is not a number, sysop or cosysop";
      drp.access_level = *level;
      return {};
    }
    case BbsdevField::kNodeNumber: {
      const std::optional<uint32_t> node = Digits(text, UINT32_MAX);
      if (!node) return at + " " + Quoted(text) + " is not a number";
      drp.node = *node;
      return {};
    }
  }
  return {};
}

// UTF-8 text as code page 437 bytes, what DoorSession's texts hold; a
// character the PC has no glyph for, or a byte that is no UTF-8, is '?'.
std::string Cp437Text(std::string_view text) {
  codec::utf8::Decoder decoder;
  std::string bytes;
  for (char c : text) {
    const int byte = decoder.Take(static_cast<uint8_t>(c));
    if (byte >= 0) {
      bytes += static_cast<char>(byte);
    } else if (decoder.Held() == 0) {
      bytes += '?';
    }
  }
  if (decoder.Held() > 0) bytes += '?';
  return bytes;
}

// The door ends without a line: the sysop's terminal, kept off standard
// input and output while they might have been the line, shows why.
[[noreturn]] void Refused(const std::string& message) {
  platform::NoLineOpened();
  DropFileRefused(message);
}

std::string BbsdevPath() {
  const char* path = std::getenv("BBSDEV_DRP");
  return path && *path ? path : "BBSDEV.DRP";
}

}  // namespace

BbsdevDrp ParseBbsdevLines(std::vector<std::string> lines) {
  BbsdevDrp drp;
  if (!lines.empty() && lines[0].starts_with(kByteOrderMark)) {
    lines[0].erase(0, kByteOrderMark.size());
  }
  for (size_t line = 1; line <= kBbsdevLines; ++line) {
    if (line > lines.size()) {
      drp.problem =
          AtLine(line) + kBbsdevFields[line - 1].name + " missing (the file ends after " +
          (lines.empty() ? std::string("no line") : "line " + std::to_string(lines.size())) + ")";
      return drp;
    }
    drp.problem = Take(line, kBbsdevFields[line - 1].field, lines[line - 1], drp);
    if (!drp.problem.empty()) return drp;
  }
  return drp;
}

BbsdevDrp ParseBbsdevDrp(std::string_view bytes) {
  return ParseBbsdevLines(SplitTextLines(bytes, kBbsdevLines, kBbsdevLineBytes));
}

int32_t SecondsLeftAt(std::optional<int64_t> deadline, int64_t now) {
  if (!deadline) return kNoLimitSeconds;
  if (*deadline <= now) return 0;
  const int64_t left = *deadline - now;
  return left > INT32_MAX ? INT32_MAX : static_cast<int32_t>(left);
}

platform::LineName BbsdevLineName(const BbsdevDrp& drp) {
  platform::LineName name;
  switch (drp.comm) {
    case BbsdevComm::kLocal:
      name.text = "BBSDEV.DRP local";
      return name;
    case BbsdevComm::kStdio:
      name = platform::ParseLineName("stdio");
      name.text = "BBSDEV.DRP stdio";
      return name;
    case BbsdevComm::kSocket:
      return platform::TelnetSocketLine("BBSDEV.DRP socket " + std::to_string(drp.socket),
                                        drp.socket);
    case BbsdevComm::kSerial:
      // The path as it stands: a device named "stdio" is still a device.
      name.kind = platform::LineName::Kind::kDevice;
      name.path = drp.device;
      name.text = "BBSDEV.DRP serial " + Shown(drp.device, kShownPathBytes);
      return name;
    case BbsdevComm::kOther:
      name.kind = platform::LineName::Kind::kBad;
      name.text = "BBSDEV.DRP";
      name.problem = "BBSDEV.DRP: communications type " + Quoted(drp.comm_type) +
                     " is none of local, stdio, socket, serial";
      return name;
  }
  return name;
}

void ReadBbsdevDrp() {
  const std::string path = BbsdevPath();
  const std::vector<std::string> lines = ReadTextLines(path, kBbsdevLines, kBbsdevLineBytes);
  // Nothing read: a missing, empty or unreadable file alike.
  if (lines.empty()) Refused("BBSDEV.DRP not found Error! " + Shown(path, kShownPathBytes));
  const BbsdevDrp drp = ParseBbsdevLines(lines);
  if (!drp.problem.empty()) Refused(drp.problem);
  if (!drp.notice.empty()) AppendDebugRecord(drp.notice + "  ");

  const bool local = drp.comm == BbsdevComm::kLocal;
  // The file names nobody's real name: the alias is all there is.
  const std::string alias = Cp437Text(drp.alias);
  DoorSession.UserName = alias;
  DoorSession.RealName = alias;
  DoorSession.BbsName = Cp437Text(drp.board_name);
  DoorSession.SysopName = Cp437Text(drp.sysop_alias);
  DoorSession.Luseransi = drp.ansi ? -1 : 0;
  DoorSession.ScreenColumns = codec::ToInt16(static_cast<double>(drp.screen_width));
  DoorSession.ScreenLines = codec::ToInt16(static_cast<double>(drp.screen_height));
  DoorSession.SecurityLevel = codec::ToInt16(static_cast<double>(drp.access_level));
  DoorSession.NodeNumber = codec::ToInt16(static_cast<double>(drp.node));
  DoorSession.SecondsLeft = SecondsLeftAt(drp.deadline, platform::Time().UnixSeconds());
  // A line locked at a nominal speed; the port is COM1 as a DOOR.SYS of a
  // remote caller gives it, none for the sysop at the console.
  DoorSession.BaudRate = local ? 0 : kRemoteSpeed;
  DoorSession.DteRate = local ? 0 : kRemoteSpeed;
  DoorSession.DropPort = local ? 0 : 1;
  platform::SetBbsdevLine(BbsdevLineName(drp));
  platform::SetUtf8Caller(drp.utf8);
  // The sysop's terminal, kept off standard input and output while they
  // might be the line, is the sysop's again unless they are.
  platform::LineNamed();
}

bool BbsdevDrpGiven() {
  const char* path = std::getenv("BBSDEV_DRP");
  return path && *path;
}

}  // namespace door
