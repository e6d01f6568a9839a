// The one shape in which the FTN readers (packets, *.MSG folders, JAM
// bases) hand over a message, and the splitting of a message's text into
// its control lines and its body that all of them share. Pure: it reads
// the bytes it is given and strips nothing from them; a consumer that shows
// them to a caller removes control bytes itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/ftn/ftn_address.h"

namespace door::ftn {

// A date and time as a message carries it, in the writer's local time.
struct FtnTime {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const FtnTime&) const = default;
};

// "DD Mon YY  HH:MM:SS" (two blanks after the year), 19 bytes: the
// DateTime of packed and stored messages. Out-of-range fields are clamped
// into range, so the text always has its fixed width.
std::string FtnDateText(const FtnTime& time);

// Reads that form back (a two-digit year 80-99 is 19YY, 00-79 is 20YY).
// Nothing when the text is another form or a field is out of range.
std::optional<FtnTime> ParseFtnDateText(std::string_view text);

// Seconds since 1970-01-01 00:00 as a broken-down time, without any time
// zone: JAM's dates count the writer's local time that way.
FtnTime FtnTimeFromSeconds(uint32_t seconds);

struct FtnMessage {
  // The *.MSG file's number, the JAM MsgNum, or in a packet the message's
  // place in it, from 1.
  uint32_t number = 0;
  std::string from;
  std::string to;
  std::string subject;
  // The date as written ("01 Jan 27  14:28:20"); made from the date
  // written for JAM. `date` holds it when it is readable.
  std::string date_text;
  std::optional<FtnTime> date;
  // The AREA tag of a packed echomail message; empty in a message base,
  // whose area is the base itself, and in netmail.
  std::string area;
  // The control lines in the order met, without their 0x01: "MSGID: ...",
  // "PID: ...", "TZUTC: 0000", "PATH: 1/100", and the "SEEN-BY: ..." lines.
  std::vector<std::string> kludges;
  // The text lines without their line ends, tear and origin lines included.
  std::vector<std::string> body;
  // MSGID's value ("21:1/100 0123abcd"); empty without one.
  std::string msgid;
  // Where the message was written: the base's origin address where it keeps
  // one, else the address of the last origin line, else MSGID's.
  std::optional<FtnAddress> origin;
};

// The value of the first control line named `name` ("TZUTC" gives "0000"
// for "TZUTC: 0000"); nothing when there is none.
std::optional<std::string> KludgeValue(const FtnMessage& message, std::string_view name);

// Splits a message's text into `message`'s area (when `area_line` and the
// first line is "AREA:TAG"), kludges and body, and fills its msgid, and its
// origin when not set yet. A line ends at CR, LF or CR LF; control lines
// count only at the start of a line. The text is taken as it is: a NUL
// in it is an ordinary byte here (the readers end texts at the first).
void SplitFtnText(std::string_view text, bool area_line, FtnMessage& message);

}  // namespace door::ftn
