/*
 * Converts dates between FtnTime and their 19-byte text, and sorts raw message text into the area,
 * kludges, body, msgid and origin of an FtnMessage. SplitFtnText makes one pass over the lines,
 * appending to the message it is given, and settles the origin only after the last line.
 * KludgeValue then searches the kludges that pass collected. Readers of optional values answer
 * nullopt for input they cannot read.
 */
#include "door/ftn/ftn_message.h"

#include <algorithm>
#include <cstdio>

#include "door/codec/civil_date.h"
#include "door/codec/decimal.h"

namespace door::ftn {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The leading blank is part of the match: "* Origin: x (21:1/5)" without it is still kept as body
// text but gives no address.
constexpr std::string_view kOrigin = " * Origin: ";
constexpr std::string_view kSeenBy = "SEEN-BY:";
constexpr std::string_view kArea = "AREA:";

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// Exactly `width` digits at `at`, as a number no bigger than `most`.
std::optional<int> Digits(std::string_view text, size_t at, size_t width, uint32_t most) {
  if (at + width > text.size()) return std::nullopt;
  // The digit check is left to WholeDecimal, so a sign as in "+1" or a letter as in "6x" gives
  // nothing.
  const std::optional<uint32_t> value = codec::WholeDecimal(text.substr(at, width), most);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// The address in the last parentheses of an origin line.
std::optional<FtnAddress> OriginLineAddress(std::string_view line) {
  // The last '(' is taken, so "A (x) (21:1/5)" yields 21:1/5 and not x.
  const size_t open = line.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = line.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  FtnAddress address;
  // ParseFtnAddress returns an error text, so an empty result means success.
  if (!ParseFtnAddress(line.substr(open + 1, close - open - 1), address).empty()) {
    return std::nullopt;
  }
  return address;
}

std::optional<FtnAddress> MsgidAddress(std::string_view msgid) {
  FtnAddress address;
  // Without a blank, find gives npos and substr takes the whole value as the address.
  if (!ParseFtnAddress(msgid.substr(0, msgid.find(' ')), address).empty()) return std::nullopt;
  return address;
}

}  // namespace

std::string FtnDateText(const FtnTime& time) {
  // Clamped before use because it indexes kMonths; month 13 would read past the table.
  const int month = std::clamp(time.month, 1, 12);
  char text[32];
  // The year is brought to 0-99 even when negative: -5 % 100 is -5, plus 100 is 95.
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", std::clamp(time.day, 1, 31),
                kMonths[month - 1], ((time.year % 100) + 100) % 100, std::clamp(time.hour, 0, 23),
                std::clamp(time.minute, 0, 59), std::clamp(time.second, 0, 59));
  return text;
}

std::optional<FtnTime> ParseFtnDateText(std::string_view text) {
  // "01 Jan 27  13:31:34": fixed places for every field.
  if (text.size() != 19 || text[2] != ' ' || text[6] != ' ' || text[9] != ' ' || text[10] != ' ' ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  FtnTime time;
  // Comparison with a string_view is by content and case-sensitive, so "jan" is not found.
  const auto month = std::find(std::begin(kMonths), std::end(kMonths), text.substr(3, 3));
  if (month == std::end(kMonths)) return std::nullopt;
  time.month = static_cast<int>(month - std::begin(kMonths)) + 1;
  const auto day = Digits(text, 0, 2, 31);
  const auto year = Digits(text, 7, 2, 99);
  const auto hour = Digits(text, 11, 2, 23);
  const auto minute = Digits(text, 14, 2, 59);
  const auto second = Digits(text, 17, 2, 59);
  if (!day || !year || !hour || !minute || !second) return std::nullopt;
  time.year = *year >= 80 ? 1900 + *year : 2000 + *year;
  // Needs the year and month already set: 29 Feb 27 is refused since 2027 has 28 days in February,
  // 29 Feb 00 passes as 2000.
  if (*day < 1 || *day > codec::DaysInMonth(time.year, time.month)) return std::nullopt;
  time.day = *day;
  time.hour = *hour;
  time.minute = *minute;
  time.second = *second;
  return time;
}

FtnTime FtnTimeFromSeconds(uint32_t seconds) {
  FtnTime time;
  const uint32_t of_day = seconds % 86400;
  time.hour = static_cast<int>(of_day / 3600);
  time.minute = static_cast<int>(of_day / 60 % 60);
  time.second = static_cast<int>(of_day % 60);
  const codec::CivilDate date = codec::CivilFromDays(seconds / 86400);
  time.year = static_cast<int>(date.year);
  time.month = date.month;
  time.day = date.day;
  return time;
}

std::optional<std::string> KludgeValue(const FtnMessage& message, std::string_view name) {
  for (const std::string& line : message.kludges) {
    const std::string_view kludge = line;
    // The size test keeps the index in range, and the colon test stops "MSG" from matching "MSGID:
    // ...".
    if (kludge.size() > name.size() && kludge.starts_with(name) && kludge[name.size()] == ':') {
      return std::string(WithoutLeadingBlanks(kludge.substr(name.size() + 1)));
    }
  }
  return std::nullopt;
}

void SplitFtnText(std::string_view text, bool area_line, FtnMessage& message) {
  std::optional<FtnAddress> from_origin_line;
  bool first = true;
  size_t at = 0;
  // A line end closes its line and opens no new one, so "a\r" is one line, while "a\r\rb" keeps
  // the empty line between.
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view line = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;

    const bool was_first = first;
    first = false;
    // An AREA line taken here goes to neither body nor kludges. An empty first line uses up the
    // chance.
    if (was_first && area_line && line.starts_with(kArea)) {
      std::string_view tag = WithoutLeadingBlanks(line.substr(kArea.size()));
      while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
      message.area = std::string(tag);
    } else if (!line.empty() && line.front() == '\x01') {
      const std::string_view kludge = line.substr(1);
      if (message.msgid.empty() && kludge.starts_with("MSGID:")) {
        message.msgid = std::string(WithoutLeadingBlanks(kludge.substr(6)));
      }
      message.kludges.emplace_back(kludge);
    } else if (line.starts_with(kSeenBy)) {
      message.kludges.emplace_back(line);
    } else {
      if (line.starts_with(kOrigin)) {
        // A later origin line replaces an earlier address only if its own address parses.
        if (auto address = OriginLineAddress(line)) from_origin_line = address;
      }
      message.body.emplace_back(line);
    }
  }
  // An origin set before the call wins, then the origin line; the MSGID is tried last.
  if (!message.origin) message.origin = from_origin_line;
  if (!message.origin && !message.msgid.empty()) message.origin = MsgidAddress(message.msgid);
}

}  // namespace door::ftn
