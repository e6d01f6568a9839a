// For the FTN tests: one check of every field of a message in the common
// shape, so a test states the whole message it expects as one value; the
// fixtures' messages (testing/fixtures/ftn/); a stored message's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/ftn/ftn_message.h"

namespace door::testing {

inline void ExpectMessage(const door::ftn::FtnMessage& got, const door::ftn::FtnMessage& want) {
  EXPECT_EQ(got.number, want.number);
  EXPECT_EQ(got.from, want.from);
  EXPECT_EQ(got.to, want.to);
  EXPECT_EQ(got.subject, want.subject);
  EXPECT_EQ(got.date_text, want.date_text);
  EXPECT_EQ(got.date, want.date);
  EXPECT_EQ(got.area, want.area);
  EXPECT_EQ(got.kludges, want.kludges);
  EXPECT_EQ(got.body, want.body);
  EXPECT_EQ(got.msgid, want.msgid);
  EXPECT_EQ(got.origin, want.origin);
  if (got.origin && want.origin) {
    EXPECT_EQ(got.origin->domain, want.origin->domain);
  }
}

// The two posts of the fixtures for FSX_DAT, as crashmail's export packet
// carries them (numbered as in the JAM base).
inline door::ftn::FtnMessage BobsPost() {
  return {
      .number = 1,
      .from = "Bob",
      .to = "IBBS1LINE",
      .subject = "InterBBS Oneliner",
      .date_text = "01 Jan 27  14:29:10",
      .date = door::ftn::FtnTime{2027, 1, 1, 14, 29, 10},
      .area = "FSX_DAT",
      .kludges = {"MSGID: 21:1/101.0 37b83600", "SEEN-BY: 1/100 104", "PATH: 1/100"},
      .body = {"Author: Bob", "Source: Test BBS B", "Oneliner: |14Hello from node B",
               "--- CrashWrite II/Linux 1.7", " * Origin: Test BBS B (21:1/101.0)"},
      .msgid = "21:1/101.0 37b83600",
      .origin = door::ftn::FtnAddress{21, 1, 101, 0, ""},
  };
}
inline door::ftn::FtnMessage CarolsPost() {
  return {
      .number = 2,
      .from = "Carol",
      .to = "IBBS1LINE",
      .subject = "InterBBS Oneliner",
      .date_text = "01 Jan 27  14:29:12",
      .date = door::ftn::FtnTime{2027, 1, 1, 14, 29, 12},
      .area = "FSX_DAT",
      .kludges = {"MSGID: 21:1/102.0 37b83800", "SEEN-BY: 1/100 104", "PATH: 1/100"},
      .body = {"Author: Carol", "Source: Test BBS C", "Oneliner: Second post",
               "Oneliner: and its second line", "--- CrashWrite II/Linux 1.7",
               " * Origin: Test BBS C (21:1/102.0)"},
      .msgid = "21:1/102.0 37b83800",
      .origin = door::ftn::FtnAddress{21, 1, 102, 0, ""},
  };
}

// The two messages of the fixtures for FSX_GEN, as its *.MSG folder holds
// them (numbered as there; a packet or a base gives its own number and the
// area).
inline door::ftn::FtnMessage DavesMessage() {
  return {
      .number = 2,
      .from = "Dave",
      .to = "All",
      .subject = "Hello",
      .date_text = "01 Jan 27  14:29:14",
      .date = door::ftn::FtnTime{2027, 1, 1, 14, 29, 14},
      .area = "",
      .kludges = {"MSGID: 21:1/103.2 37b83a00", "SEEN-BY: 1/100 104", "PATH: 1/100"},
      .body = {"Hi all.", "Second line.", "--- CrashWrite II/Linux 1.7",
               " * Origin: Test BBS D (21:1/103.2)"},
      .msgid = "21:1/103.2 37b83a00",
      .origin = door::ftn::FtnAddress{21, 1, 103, 2, ""},
  };
}
inline door::ftn::FtnMessage ErinsMessage() {
  return {
      .number = 3,
      .from = "Erin",
      .to = "Dave",
      .subject = "Re: Hello",
      .date_text = "01 Jan 27  14:29:16",
      .date = door::ftn::FtnTime{2027, 1, 1, 14, 29, 16},
      .area = "",
      .kludges = {"MSGID: 21:1/101.0 37b83c00", "SEEN-BY: 1/100 104", "PATH: 1/100"},
      .body = {"Third message.", "--- CrashWrite II/Linux 1.7",
               " * Origin: Test BBS B (21:1/101.0)"},
      .msgid = "21:1/101.0 37b83c00",
      .origin = door::ftn::FtnAddress{21, 1, 101, 0, ""},
  };
}

// A stored message as a tosser keeps it: the five texts NUL-padded to their
// widths, the thirteen numbers all `number`, then the text as given.
inline std::string StoredMessage(const std::string& from, const std::string& to,
                                 const std::string& subject, const std::string& text,
                                 uint16_t number = 0,
                                 const std::string& date = "01 Jan 27  14:29:14") {
  auto field = [](std::string value, size_t width) {
    value.resize(width, '\0');
    return value;
  };
  std::string bytes = field(from, 36) + field(to, 36) + field(subject, 72) + field(date, 20);
  for (int i = 0; i < 13; ++i) {
    bytes += static_cast<char>(number & 0xFF);
    bytes += static_cast<char>(number >> 8);
  }
  return bytes + text;
}

}  // namespace door::testing
