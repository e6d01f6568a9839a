/*
 * Tests the JAM reader on a base of two messages kept as fixture files, either intact or with a
 * few bytes patched by Put32, and on headers built by hand. The patched bases show which damage
 * ends the walk with a reason and which only passes over one message. ReadJamBytes and ReadJamBase
 * are held to the same posts through ExpectCrashmailsPosts, one from memory and the other from
 * files on disk.
 */
#include "door/ftn/ftn_jam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fake_machine.h"
#include "testing/ftn_fixtures.h"
#include "testing/ftn_messages.h"

namespace door::ftn {
namespace {

using Lines = std::vector<std::string>;
using door::testing::FtnFixture;

// Where crashmail's base keeps its two message headers.
constexpr size_t kFirst = 1024;
// 1226 in decimal: 1024 for the base header, 76 for the first message header and 126 for its
// subfields.
constexpr size_t kSecond = 0x4ca;

// Overwrites four bytes in place, low byte first as the reader's Le32 takes them. It never grows
// the string, so at + 3 must lie inside it.
void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Keeps the order of the reading, so comparing the result checks the order as well as the numbers.
std::vector<uint32_t> Numbers(const JamReading& reading) {
  std::vector<uint32_t> numbers;
  for (const FtnMessage& message : reading.messages) numbers.push_back(message.number);
  return numbers;
}

TEST(JamCrc32, IsTheCrcOfTheTextInSmallLetters) {
  EXPECT_EQ(JamCrc32("ibbs1line"), 0x8676A317u);
  EXPECT_EQ(JamCrc32("IBBS1LINE"), 0x8676A317u);
  // The loop never runs for an empty text, so the start value comes back.
  EXPECT_EQ(JamCrc32(""), 0xFFFFFFFFu);
  // Without the final inversion, the usual CRC-32 check value inverted.
  EXPECT_EQ(~JamCrc32("123456789"), 0xCBF43926u);
}

void ExpectCrashmailsPosts(const JamReading& reading) {
  EXPECT_EQ(reading.base.date_created, 0x6b35b83cu);
  EXPECT_EQ(reading.base.mod_counter, 3u);
  EXPECT_EQ(reading.base.active_msgs, 2u);
  EXPECT_EQ(reading.base.password_crc, 0xfdfdfdffu);  // junk from the 64-bit build
  EXPECT_EQ(reading.base.base_msg_num, 1u);
  EXPECT_TRUE(reading.skipped.empty());
  // Guards the indexing below. A failed ASSERT returns only from this helper, and the calling test
  // goes on.
  ASSERT_EQ(reading.messages.size(), 2u);
  // As in the packet crashmail tossed, but for the AREA line it took.
  FtnMessage bob = door::testing::BobsPost();
  FtnMessage carol = door::testing::CarolsPost();
  bob.area = carol.area = "";
  door::testing::ExpectMessage(reading.messages[0], bob);
  door::testing::ExpectMessage(reading.messages[1], carol);
}

TEST(ReadJamBytes, ReadsCrashmailsBaseOverItsWrongCrcs) {
  JamReading reading;
  ASSERT_EQ(
      ReadJamBytes(FtnFixture("jam/fsx_dat.jhr"), FtnFixture("jam/fsx_dat.jdt"), 0, 100, reading),
      "");
  ExpectCrashmailsPosts(reading);
  // The index's receiver CRCs are not those of "ibbs1line": never used.
  const std::string jdx = FtnFixture("jam/fsx_dat.jdx");
  // These bytes are 0x8676A317, the CRC of "ibbs1line" from the test above, low byte first.
  EXPECT_NE(jdx.substr(0, 4), std::string("\x17\xa3\x76\x86", 4));
}

TEST(ReadJamBase, ReadsTheFilesOfABase) {
  JamReading reading;
  ASSERT_EQ(ReadJamBase(door::testing::FtnFixturePath("jam/fsx_dat"), 0, 100, reading), "");
  ExpectCrashmailsPosts(reading);
}

TEST(ReadJamBase, FindsTheExtensionsInAnyCase) {
  door::testing::TempDir dir;
  // The reader asks for ".jhr" and ".jdt" in small letters; neither name on disk matches as it
  // stands.
  dir.Write("FSX_DAT.JHR", FtnFixture("jam/fsx_dat.jhr"));
  dir.Write("FSX_DAT.Jdt", FtnFixture("jam/fsx_dat.jdt"));
  JamReading reading;
  // An after of 1 leaves only the second message.
  ASSERT_EQ(ReadJamBase("FSX_DAT", 1, 100, reading), "");
  EXPECT_EQ(Numbers(reading), std::vector<uint32_t>{2});
}

TEST(ReadJamBase, RefusesMissingAndOversizedFiles) {
  door::testing::TempDir dir;
  JamReading reading;
  EXPECT_EQ(ReadJamBase("none", 0, 100, reading), "none.jhr: No such file or directory");
  // With only the headers present, the error must name the .jdt file.
  dir.Write("half.jhr", FtnFixture("jam/fsx_dat.jhr"));
  EXPECT_EQ(ReadJamBase("half", 0, 100, reading), "half.jdt: No such file or directory");
  dir.Write("big.jhr", "");
  // One byte over the limit. There is no big.jdt either, but the .jhr is read first and its error
  // is the one returned.
  std::filesystem::resize_file(dir.path() + "/big.jhr", kMaxJamFileBytes + 1);  // sparse
  EXPECT_EQ(ReadJamBase("big", 0, 100, reading), "big.jhr: bigger than 67108864 bytes");
}

TEST(ReadJamBytes, GivesTheMessagesAfterANumberUpToAMost) {
  const std::string jhr = FtnFixture("jam/fsx_dat.jhr");
  const std::string jdt = FtnFixture("jam/fsx_dat.jdt");
  // The two limits work together: after 1 with most 1 gives message 2, because the message passed
  // over doesn't use up the one allowed. A most of 0 gives no messages and no error.
  const struct {
    uint32_t after;
    size_t most;
    std::vector<uint32_t> numbers;
  } cases[] = {
      {0, 100, {1, 2}}, {1, 100, {2}}, {2, 100, {}}, {0, 1, {1}}, {1, 1, {2}}, {0, 0, {}},
  };
  for (const auto& c : cases) {
    JamReading reading;
    EXPECT_EQ(ReadJamBytes(jhr, jdt, c.after, c.most, reading), "");
    EXPECT_EQ(Numbers(reading), c.numbers) << c.after << " " << c.most;
  }
}

TEST(ReadJamBytes, LeavesOutDeletedMessages) {
  std::string jhr = FtnFixture("jam/fsx_dat.jhr");
  // Offset 52 holds the attribute. Its top bit is kJamDeleted, and the reader ignores the others.
  Put32(jhr, kFirst + 52, 0x81000010);  // echo, sent, deleted
  JamReading reading;
  ASSERT_EQ(ReadJamBytes(jhr, FtnFixture("jam/fsx_dat.jdt"), 0, 100, reading), "");
  EXPECT_EQ(Numbers(reading), std::vector<uint32_t>{2});
}

TEST(ReadJamBytes, EndsATextAtItsFirstNul) {
  std::string jdt = FtnFixture("jam/fsx_dat.jdt");
  // "Author: Bob" is 11 bytes long, so index 11 is the byte right after it.
  jdt[11] = '\0';  // after "Author: Bob"
  JamReading reading;
  ASSERT_EQ(ReadJamBytes(FtnFixture("jam/fsx_dat.jhr"), jdt, 0, 1, reading), "");
  ASSERT_EQ(reading.messages.size(), 1u);
  EXPECT_EQ(reading.messages[0].body, Lines{"Author: Bob"});
}

TEST(ReadJamBytes, AnEmptyBaseHasNoMessages) {
  JamReading reading;
  // Exactly the base header: the walk starts at offset 1024, which is already the end, so no
  // message header is looked for.
  EXPECT_EQ(ReadJamBytes(FtnFixture("jam/fsx_dat.jhr").substr(0, 1024), "", 0, 100, reading), "");
  EXPECT_TRUE(reading.messages.empty());
  EXPECT_EQ(reading.base.active_msgs, 2u);  // as the header says, never trusted
}

TEST(ReadJamBytes, PassesOverATextOutsideTheTextFile) {
  std::string jhr = FtnFixture("jam/fsx_dat.jhr");
  // Close to the top of 32 bits, so that adding the length would wrap in a 32-bit sum and the text
  // would seem to be inside the file.
  Put32(jhr, kFirst + 60, 0xFFFFFFF0);  // TxtOffset
  JamReading reading;
  ASSERT_EQ(ReadJamBytes(jhr, FtnFixture("jam/fsx_dat.jdt"), 0, 100, reading), "");
  EXPECT_EQ(Numbers(reading), std::vector<uint32_t>{2});
  EXPECT_EQ(reading.skipped,
            Lines{"message 1: text of 125 bytes at 4294967280 is outside the 273 bytes of text"});
  // A fresh copy, so the first message has its own offset again.
  jhr = FtnFixture("jam/fsx_dat.jhr");
  // 0x95 is 149, and 125 + 149 = 274, one more than the 273 bytes there are.
  Put32(jhr, kSecond + 64, 0x95);  // TxtLen one past the end
  // The same reading is used again; ReadJamBytes clears it, so the entry about message 1 must be
  // gone from skipped.
  ASSERT_EQ(ReadJamBytes(jhr, FtnFixture("jam/fsx_dat.jdt"), 0, 100, reading), "");
  EXPECT_EQ(Numbers(reading), std::vector<uint32_t>{1});
  EXPECT_EQ(reading.skipped,
            Lines{"message 2: text of 149 bytes at 125 is outside the 273 bytes of text"});
}

TEST(ReadJamBytes, RefusesABrokenHeaderWalkWithTheReason) {
  const std::string good = FtnFixture("jam/fsx_dat.jhr");
  // Patches a copy, so each case has just its own damage and the others start from the intact
  // base.
  auto with32 = [&](size_t at, uint32_t value) {
    std::string jhr = good;
    Put32(jhr, at, value);
    return jhr;
  };
  // kFirst + 8 is the header's subfield length, and kFirst + 76 + 4 is the data length inside its
  // first subfield. Where the second header is the broken one, messages_before is 1: the first
  // message stays in the reading although an error is returned.
  const struct {
    const char* what;
    std::string jhr;
    std::string reason;
    size_t messages_before;
  } cases[] = {
      {"a base header cut", good.substr(0, 1023),
       "base header: 1023 bytes, a JAM base header is 1024", 0},
      {"no base signature", with32(0, 0x004d414b), "base header: no JAM signature", 0},
      {"a message header cut", good.substr(0, kFirst + 75),
       "header at offset 1024: runs past the end of the headers", 0},
      {"no message signature", with32(kFirst, 0), "header at offset 1024: no JAM signature", 0},
      {"subfields past the end", with32(kFirst + 8, 0xFFFFFFFF),
       "header at offset 1024: subfields of 4294967295 bytes run past the end of the headers", 0},
      {"a subfield past its header's subfields", with32(kFirst + 76 + 4, 0xFFFFFF00),
       "header at offset 1024: subfield 2 of 4294967040 bytes runs past the subfields", 0},
      {"a subfield header cut", with32(kFirst + 8, 4),
       "header at offset 1024: a subfield header runs past the subfields", 0},
      {"the second header broken", with32(kSecond, 0x204d414a),
       "header at offset 1226: no JAM signature", 1},
      {"the second cut", good.substr(0, good.size() - 1),
       "header at offset 1226: subfields of 128 bytes run past the end of the headers", 1},
  };
  for (const auto& c : cases) {
    JamReading reading;
    EXPECT_EQ(ReadJamBytes(c.jhr, FtnFixture("jam/fsx_dat.jdt"), 0, 100, reading), c.reason)
        << c.what;
    EXPECT_EQ(reading.messages.size(), c.messages_before) << c.what;
  }
}

TEST(ReadJamBytes, AWalkOfManyEmptyHeadersEnds) {
  // Headers with no subfields and no text: the smallest step the walk takes.
  std::string jhr = FtnFixture("jam/fsx_dat.jhr").substr(0, 1024);
  // All zero but for the signature and the number, so each step is 76 bytes. A text of 0 bytes at
  // offset 0 is within even an empty .jdt, so no message is skipped.
  std::string header(76, '\0');
  header.replace(0, 4, std::string("JAM\0", 4));
  for (uint32_t number = 1; number <= 20000; ++number) {
    Put32(header, 48, number);
    jhr += header;
  }
  JamReading reading;
  // The walk has to pass 19990 headers before it keeps one, then takes 19991 to 20000.
  EXPECT_EQ(ReadJamBytes(jhr, "", 19990, 100, reading), "");
  EXPECT_EQ(reading.messages.size(), 10u);
  EXPECT_EQ(reading.messages.back().number, 20000u);
  // The time field is 0, which is the start of 1970.
  EXPECT_EQ(reading.messages.back().date_text, "01 Jan 70  00:00:00");
}

TEST(ReadJamBytes, TakesTheOtherSubfieldsAsControlLines) {
  // One header whose subfields are every kind the reader keeps, and two it
  // passes over (destination address, a trace line).
  std::string subfields;
  // Appends one subfield: the kind in bytes 0 and 1, low byte first, two zero bytes, the data's
  // length from byte 4, then the data. Kind 2000 is 0x07D0, so its bytes are D0 07.
  auto add = [&](uint16_t id, const std::string& data) {
    std::string head(8, '\0');
    head[0] = static_cast<char>(id & 0xFF);
    head[1] = static_cast<char>(id >> 8);
    Put32(head, 4, static_cast<uint32_t>(data.size()));
    subfields += head + data;
  };
  add(1, "21:1/100");
  add(0, "21:1/5.1@fsxnet");
  // A second origin address, which must not replace the first.
  add(0, "21:1/6");
  // The bytes after the NUL must not reach the sender's name.
  add(2, std::string("Alice\0junk", 10));
  add(3, "All");
  add(6, "Subject");
  add(4, "21:1/5.1 0000abcd");
  add(5, "21:1/9 00001234");
  add(7, "Zindo 2.0");
  add(2000, "CHRS: CP437 2");
  add(8, "trace");
  add(2001, "1/5 6");
  add(2002, "1/5");
  add(2004, "0100");
  std::string header(76, '\0');
  header.replace(0, 4, std::string("JAM\0", 4));
  // Set only after the last add, since the length must cover all the subfields.
  Put32(header, 8, static_cast<uint32_t>(subfields.size()));
  Put32(header, 48, 7);
  // The text passed below has 6 bytes, so 5 leaves off its last CR. The control line X then ends
  // with the text itself and must still be found.
  Put32(header, 64, 5);  // TxtLen
  const std::string jhr = FtnFixture("jam/fsx_dat.jhr").substr(0, 1024) + header + subfields;
  JamReading reading;
  ASSERT_EQ(ReadJamBytes(jhr, "Hi\r\x01X\r", 0, 100, reading), "");
  ASSERT_EQ(reading.messages.size(), 1u);
  const FtnMessage& message = reading.messages[0];
  EXPECT_EQ(message.number, 7u);
  EXPECT_EQ(message.from, "Alice");
  EXPECT_EQ(message.to, "All");
  EXPECT_EQ(message.subject, "Subject");
  EXPECT_EQ(message.origin, (FtnAddress{21, 1, 5, 1, "fsxnet"}));
  EXPECT_EQ(message.msgid, "21:1/5.1 0000abcd");
  // The subfields' lines come in the order they were added, and X from the text comes last. The
  // destination address and the trace line leave nothing here.
  EXPECT_EQ(message.kludges,
            (Lines{"MSGID: 21:1/5.1 0000abcd", "REPLY: 21:1/9 00001234", "PID: Zindo 2.0",
                   "CHRS: CP437 2", "SEEN-BY: 1/5 6", "PATH: 1/5", "TZUTC: 0100", "X"}));
  EXPECT_EQ(message.body, Lines{"Hi"});
}

}  // namespace
}  // namespace door::ftn
