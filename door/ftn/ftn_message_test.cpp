/*
 * Checks the date conversions and the text splitting by comparing whole results with literal
 * expectations. The date tests cover both directions and the clamping or refusal of values out of
 * range. The splitting tests start with one complete echomail text, then use tables of small texts
 * for single rules, and end with the precedence of origins and MSGIDs.
 */
#include "door/ftn/ftn_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door::ftn {
namespace {

using Lines = std::vector<std::string>;

// The last case puts every field out of range: year -5 becomes 95, month 13 becomes Dec, day 99
// becomes 31, hour 24 becomes 23, minute -1 becomes 00 and second 60 becomes 59.
TEST(FtnDateText, HasTheFixedForm) {
  EXPECT_EQ(FtnDateText({2027, 1, 1, 13, 31, 34}), "01 Jan 27  13:31:34");
  EXPECT_EQ(FtnDateText({1999, 12, 31, 23, 59, 59}), "31 Dec 99  23:59:59");
  EXPECT_EQ(FtnDateText({2000, 2, 29, 0, 0, 0}), "29 Feb 00  00:00:00");
  // Out of range: clamped, never wider.
  EXPECT_EQ(FtnDateText({-5, 13, 99, 24, -1, 60}), "31 Dec 95  23:00:59");
}

TEST(ParseFtnDateText, ReadsTheFixedForm) {
  // The parentheses around FtnTime{...} are needed because the macro would otherwise split its
  // arguments at the commas inside the braces.
  EXPECT_EQ(ParseFtnDateText("01 Jan 27  13:31:34"), (FtnTime{2027, 1, 1, 13, 31, 34}));
  EXPECT_EQ(ParseFtnDateText("31 Dec 99  23:59:59"), (FtnTime{1999, 12, 31, 23, 59, 59}));
  // Year 80 is the lowest that maps to 19YY.
  EXPECT_EQ(ParseFtnDateText("15 Jun 80  08:05:00"), (FtnTime{1980, 6, 15, 8, 5, 0}));
  EXPECT_EQ(ParseFtnDateText("29 Feb 00  00:00:00"), (FtnTime{2000, 2, 29, 0, 0, 0}));
}

// Four of these texts fail on their length alone. The others have 19 bytes with the separators in
// place, so they reach the month, digit, range and day checks.
TEST(ParseFtnDateText, RefusesOtherForms) {
  for (const char* text : {
           "",
           "01 Jan 27 13:31:34",    // one blank after the year
           "01 Jan 27  13:31:34 ",  // a blank after
           "Fri 1 Jan 27 13:31",    // the other old form
           "01 jan 27  13:31:34",   // month in small letters
           "00 Jan 27  13:31:34",   // day 0
           "30 Feb 27  13:31:34",   // no such day
           "29 Feb 27  13:31:34",   // not a leap year
           "01 Jan 27  24:00:00",   // hour 24
           "01 Jan 27  13:60:00",   // minute 60
           "01 Jan 27  13:31:6x",   // not a digit
           "+1 Jan 27  13:31:34",
       }) {
    EXPECT_FALSE(ParseFtnDateText(text).has_value()) << text;
  }
}

TEST(FtnTimeFromSeconds, CountsCivilDays) {
  EXPECT_EQ(FtnTimeFromSeconds(0), (FtnTime{1970, 1, 1, 0, 0, 0}));
  // 951782400 is 11016 whole days, so the time is midnight, on the leap day of a century year
  // divisible by 400.
  EXPECT_EQ(FtnTimeFromSeconds(951782400), (FtnTime{2000, 2, 29, 0, 0, 0}));
  // The rest after 20819 days is 48566 seconds: 13 hours, 29 minutes and 26 seconds.
  EXPECT_EQ(FtnTimeFromSeconds(1798810166), (FtnTime{2027, 1, 1, 13, 29, 26}));
  // One second before day 47541 begins, in a year that has no 29 February.
  EXPECT_EQ(FtnTimeFromSeconds(4107542399u), (FtnTime{2100, 2, 28, 23, 59, 59}));
  // The largest input: 49710 days and 23295 seconds, which shows that nothing overflows on the
  // way.
  EXPECT_EQ(FtnTimeFromSeconds(0xFFFFFFFF), (FtnTime{2106, 2, 7, 6, 28, 15}));
}

// The origin line and the MSGID carry the same address here, so this test does not tell which one
// was used; the table of origins below does.
TEST(SplitFtnText, SortsAreaKludgesAndBody) {
  FtnMessage message;
  SplitFtnText(
      "AREA:FSX_DAT\r\x01MSGID: 21:1/100 37aab600\r\x01PID: Zindo 2.0\rAuthor: Alice\r"
      "Oneliner: |14Hello\r--- Zindo 2.0\r * Origin: Test BBS A (21:1/100)\r"
      "SEEN-BY: 1/100 101\r\x01PATH: 1/100\r",
      true, message);
  EXPECT_EQ(message.area, "FSX_DAT");
  EXPECT_EQ(message.kludges, (Lines{"MSGID: 21:1/100 37aab600", "PID: Zindo 2.0",
                                    "SEEN-BY: 1/100 101", "PATH: 1/100"}));
  // The origin line stays in the body although its address is also taken out of it.
  EXPECT_EQ(message.body, (Lines{"Author: Alice", "Oneliner: |14Hello", "--- Zindo 2.0",
                                 " * Origin: Test BBS A (21:1/100)"}));
  EXPECT_EQ(message.msgid, "21:1/100 37aab600");
  ASSERT_TRUE(message.origin.has_value());
  EXPECT_EQ(*message.origin, (FtnAddress{21, 1, 100, 0, ""}));
  EXPECT_EQ(KludgeValue(message, "PID"), "Zindo 2.0");
  EXPECT_EQ(KludgeValue(message, "PATH"), "1/100");
  EXPECT_EQ(KludgeValue(message, "TZUTC"), std::nullopt);
  EXPECT_EQ(KludgeValue(message, "MSG"), std::nullopt);  // a name, not a prefix
}

// One row of the table below: the input, the flag for the AREA line, and what each part must hold
// afterwards. `what` labels a failure.
struct SplitCase {
  const char* what;
  std::string text;
  bool area_line;
  std::string area;
  Lines kludges;
  Lines body;
};

// When adding rows, mind that a \x escape takes in every hex digit that follows: "\x01PID" works
// because P is none, but "\x01AREA" would swallow the A.
TEST(SplitFtnText, ControlLinesCountOnlyWhereTheyBelong) {
  const SplitCase cases[] = {
      {"AREA only as the first line", "Hi\rAREA:OTHER\r", true, "", {}, {"Hi", "AREA:OTHER"}},
      {"AREA not taken in a stored message", "AREA:X\rHi\r", false, "", {}, {"AREA:X", "Hi"}},
      {"AREA's blanks trimmed", "AREA: FSX_DAT \rHi", true, "FSX_DAT", {}, {"Hi"}},
      {"0x01 inside a line is text", "a\x01PID: x\r", true, "", {}, {"a\x01PID: x"}},
      {"SEEN-BY inside a line is text", " SEEN-BY: 1/1\r", true, "", {}, {" SEEN-BY: 1/1"}},
      {"CR LF and bare LF end lines", "a\r\nb\nc\rd", false, "", {}, {"a", "b", "c", "d"}},
      {"empty lines are kept", "a\r\r\rb\r", false, "", {}, {"a", "", "", "b"}},
      {"an empty kludge is a kludge", "\x01\r", false, "", {""}, {}},
      {"an empty text", "", true, "", {}, {}},
  };
  for (const SplitCase& c : cases) {
    // A new message for each row, because SplitFtnText appends to kludges and body and would carry
    // lines over.
    FtnMessage message;
    SplitFtnText(c.text, c.area_line, message);
    EXPECT_EQ(message.area, c.area) << c.what;
    EXPECT_EQ(message.kludges, c.kludges) << c.what;
    EXPECT_EQ(message.body, c.body) << c.what;
  }
}

// The rows go from a usable origin line, through origin lines without a readable address that fall
// back to the MSGID, to texts where neither gives one. In the first row the second line wins, and
// its ".2" becomes the point.
TEST(SplitFtnText, OriginFromTheLastOriginLineElseMsgid) {
  const std::pair<std::string, std::optional<FtnAddress>> cases[] = {
      {" * Origin: A (21:1/5)\r * Origin: B (21:1/6.2)\r", FtnAddress{21, 1, 6, 2, ""}},
      {" * Origin: A (x) (21:1/5@fsxnet)\r", FtnAddress{21, 1, 5, 0, "fsxnet"}},
      {"\x01MSGID: 21:1/7 0000abcd\r * Origin: no address\r", FtnAddress{21, 1, 7, 0, ""}},
      {"\x01MSGID: 21:1/7 0000abcd\r * Origin: bad (1/7)\r", FtnAddress{21, 1, 7, 0, ""}},
      {"\x01MSGID: <abc@example> 1\r", std::nullopt},
      {"* Origin: no blank first (21:1/5)\r", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, origin] : cases) {
    FtnMessage message;
    SplitFtnText(text, false, message);
    EXPECT_EQ(message.origin, origin) << text;
  }
}

// This is the case of a base that keeps its own origin address: the reader sets it before
// splitting, and the line in the text must not replace it.
TEST(SplitFtnText, KeepsAnOriginAlreadyKnown) {
  FtnMessage message;
  message.origin = FtnAddress{21, 1, 1, 0, ""};
  SplitFtnText(" * Origin: A (21:1/5)\r", false, message);
  EXPECT_EQ(message.origin, (FtnAddress{21, 1, 1, 0, ""}));
}

TEST(SplitFtnText, TheFirstMsgidCounts) {
  FtnMessage message;
  // The first MSGID has two blanks after its colon, and both are dropped from the value. The
  // second line is still kept as a kludge.
  SplitFtnText("\x01MSGID:  21:1/7 00000001\r\x01MSGID: 21:1/8 00000002\r", false, message);
  EXPECT_EQ(message.msgid, "21:1/7 00000001");
  EXPECT_EQ(message.kludges.size(), 2u);
}

}  // namespace
}  // namespace door::ftn
