/*
 * Tests the stored-message reader on three levels: one file's bytes, file names, and whole
 * folders. The byte tests use fixture files and messages built by StoredMessage; the folder tests
 * write small files into a temporary directory and compare the numbers that come back. Both the
 * returned messages and the reasons for skipped files are checked.
 */
#include "door/ftn/ftn_msg.h"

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
using door::testing::ExpectMessage;
using door::testing::FtnFixture;
using door::testing::StoredMessage;

// 2.msg of the fixture area, as read from its bytes alone (no number).
FtnMessage DavesBytes() {
  // The expected message carries the number of its file, which ReadMsgBytes cannot know; only
  // ReadMsgFolder sets it.
  FtnMessage dave = door::testing::DavesMessage();
  dave.number = 0;
  return dave;
}

// The names in this fixture have junk after their NULs, so a match shows that each field is cut at
// its first NUL.
TEST(ReadMsgBytes, ReadsCrashmailsMessageOverItsJunk) {
  FtnMessage message;
  FtnMsgHeader header;
  // Set to something other than the expected 0, so that the check below proves the field was
  // written and not just left at its default.
  header.times_read = 99;
  ASSERT_EQ(ReadMsgBytes(FtnFixture("msg/fsx_gen/2.msg"), message, &header), "");
  ExpectMessage(message, DavesBytes());
  // crashmail on 64-bit writes the addresses as 0; the attribute is Sent.
  EXPECT_EQ(header.times_read, 0);
  EXPECT_EQ(header.dest_node, 0);
  EXPECT_EQ(header.orig_node, 0);
  EXPECT_EQ(header.cost, 0);
  EXPECT_EQ(header.orig_net, 0);
  EXPECT_EQ(header.dest_net, 0);
  EXPECT_EQ(header.dest_zone, 0);
  EXPECT_EQ(header.orig_zone, 0);
  EXPECT_EQ(header.dest_point, 0);
  EXPECT_EQ(header.orig_point, 0);
  EXPECT_EQ(header.reply_to, 0);
  EXPECT_EQ(header.attribute, 0x0008);
  EXPECT_EQ(header.next_reply, 0);
}

// The mark is read like any other message here; leaving it out is the work of ReadMsgFolder.
TEST(ReadMsgBytes, ReadsTheHighWaterMark) {
  FtnMessage message;
  FtnMsgHeader header;
  ASSERT_EQ(ReadMsgBytes(FtnFixture("msg/fsx_gen/1.msg"), message, &header), "");
  EXPECT_EQ(message.from, "CrashMail II");
  EXPECT_EQ(message.to, "All");
  EXPECT_EQ(message.subject, "HighWater mark");
  EXPECT_EQ(message.date_text, "01 Jan 27  14:29:16");
  EXPECT_TRUE(message.body.empty());
  EXPECT_EQ(header.reply_to, 3);  // the highest message tossed
  EXPECT_EQ(header.attribute, 0x0009);
  // The mark needs an empty kludge list as well as an empty body, so this also shows that the text
  // held no control lines.
  EXPECT_TRUE(IsHighWaterMark(message));
}

TEST(ReadMsgBytes, TakesEveryHeaderNumberInOrder) {
  std::string bytes = StoredMessage("a", "b", "c", "");
  // 144 bytes of names and subject and 20 of date put the first number at 164. Each low byte gets
  // its own value from 1 to 13, so two swapped fields would show.
  for (int i = 0; i < 13; ++i) bytes[144 + 20 + 2 * i] = static_cast<char>(i + 1);
  FtnMessage message;
  FtnMsgHeader header;
  ASSERT_EQ(ReadMsgBytes(bytes, message, &header), "");
  const uint16_t got[] = {header.times_read, header.dest_node,  header.orig_node, header.cost,
                          header.orig_net,   header.dest_net,   header.dest_zone, header.orig_zone,
                          header.dest_point, header.orig_point, header.reply_to,  header.attribute,
                          header.next_reply};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(got[i], i + 1) << i;
}

// The length 9 is given with the text because a string made from the literal alone would stop at
// the NUL and lose the junk this test needs.
TEST(ReadMsgBytes, BoundsEveryField) {
  // Names filling their fields without a NUL are taken whole; the text
  // without a NUL runs to the end; after its NUL nothing counts.
  const std::string full = StoredMessage(std::string(36, 'f'), std::string(36, 't'),
                                         std::string(72, 's'), std::string("x\ry\0junk\r", 9));
  FtnMessage message;
  ASSERT_EQ(ReadMsgBytes(full, message), "");
  EXPECT_EQ(message.from, std::string(36, 'f'));
  EXPECT_EQ(message.to, std::string(36, 't'));
  EXPECT_EQ(message.subject, std::string(72, 's'));
  EXPECT_EQ(message.body, (Lines{"x", "y"}));
  // The same message is used again: its body must hold only the new lines, since each successful
  // read replaces the whole message.
  ASSERT_EQ(ReadMsgBytes(StoredMessage("a", "b", "c", "open\rend"), message), "");
  EXPECT_EQ(message.body, (Lines{"open", "end"}));
}

TEST(ReadMsgBytes, RefusesTooFewBytes) {
  FtnMessage message;
  // A marker that must survive both refusals, as a failed read may not touch the caller's message.
  message.from = "kept";
  const std::string bytes = StoredMessage("a", "b", "c", "");
  // One byte short of the header, the largest size that is refused.
  EXPECT_EQ(ReadMsgBytes(bytes.substr(0, 189), message),
            "189 bytes, a stored message header is 190");
  EXPECT_EQ(ReadMsgBytes("", message), "0 bytes, a stored message header is 190");
  EXPECT_EQ(message.from, "kept");
  EXPECT_EQ(ReadMsgBytes(bytes, message), "");
}

TEST(IsHighWaterMark, NeedsTheSubjectAndNoText) {
  FtnMessage message;
  // The subject is compared without regard to case.
  message.subject = "HIGHWATER MARK";
  EXPECT_TRUE(IsHighWaterMark(message));
  message.body = {"text"};
  EXPECT_FALSE(IsHighWaterMark(message));
  message.body.clear();
  // The body is empty again here, so only the incomplete subject can cause the refusal.
  message.subject = "HighWater";
  EXPECT_FALSE(IsHighWaterMark(message));
}

// Leading zeros are accepted within ten digits, so "0010.Msg" is 10, but the eleven digits of
// "00000000001.msg" are refused although their value is 1. 4294967296 has ten digits and fails on
// its value.
TEST(MsgFileNumber, TakesOnlyNumberedMsgNames) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"1.msg", 1},
      {"2.MSG", 2},
      {"0010.Msg", 10},
      {"4294967295.msg", 4294967295u},
      {"4294967296.msg", 0},
      {"00000000001.msg", 0},
      {"0.msg", 0},
      {".msg", 0},
      {"-1.msg", 0},
      {"+1.msg", 0},
      {" 1.msg", 0},
      {"1.msg.bak", 0},
      {"1.ms", 0},
      {"1.msgx", 0},
      {"1a.msg", 0},
      {"lastread", 0},
      {"", 0},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(MsgFileNumber(name), number) << name;
}

// The mark in 1.msg must be missing from the messages and from `skipped` alike: it is left out on
// purpose and is no failure.
TEST(ReadMsgFolder, ReadsCrashmailsAreaWithoutItsHighWaterMark) {
  MsgFolderReading reading;
  ASSERT_EQ(ReadMsgFolder(door::testing::FtnFixturePath("msg/fsx_gen"), 0, 100, reading), "");
  EXPECT_TRUE(reading.skipped.empty());
  ASSERT_EQ(reading.messages.size(), 2u);
  ExpectMessage(reading.messages[0], door::testing::DavesMessage());
  ExpectMessage(reading.messages[1], door::testing::ErinsMessage());
}

// Gives each test an empty folder "area" of its own. Put adds a file to it, and Numbers reads it
// and returns just the message numbers.
class MsgFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dir.path() + "/area"); }
  void Put(const std::string& name, const std::string& bytes) { dir.Write("area/" + name, bytes); }
  // The full result stays in `reading`, so a test can look at subjects and skipped files, but only
  // those of its latest call.
  std::vector<uint32_t> Numbers(uint32_t after, size_t most) {
    reading = MsgFolderReading();
    // An EXPECT and not an ASSERT, because a failing ASSERT returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(ReadMsgFolder("area", after, most, reading), "");
    std::vector<uint32_t> numbers;
    for (const FtnMessage& message : reading.messages) numbers.push_back(message.number);
    return numbers;
  }

  door::testing::TempDir dir;
  MsgFolderReading reading;
};

// Sorted as text, "10.msg" would come before "2.MSG"; the expected order shows that the numbers
// are compared. Each subject is its file's name, which ties a message to its file.
TEST_F(MsgFolderTest, GivesTheMessagesAfterANumberInNumberOrder) {
  for (const char* name : {"10.msg", "2.MSG", "9.Msg", "3.msg", "notes.txt", "1.msg.bak"}) {
    Put(name, StoredMessage("from", "to", name, "text\r"));
  }
  // The name passes as number 4, so the directory is only found out when it is read.
  std::filesystem::create_directory(dir.path() + "/area/4.msg");  // not a file: passed over
  EXPECT_EQ(Numbers(0, 100), (std::vector<uint32_t>{2, 3, 9, 10}));
  EXPECT_EQ(reading.messages[0].subject, "2.MSG");
  ASSERT_EQ(reading.skipped.size(), 1u);
  EXPECT_EQ(reading.skipped[0], "area/4.msg: not a regular file (a directory)");
  EXPECT_EQ(Numbers(3, 100), (std::vector<uint32_t>{9, 10}));
  EXPECT_EQ(Numbers(0, 2), (std::vector<uint32_t>{2, 3}));
  // 4.msg comes first after 3 but is passed over, and does not use up the one message asked for.
  EXPECT_EQ(Numbers(3, 1), (std::vector<uint32_t>{9}));
  EXPECT_EQ(Numbers(10, 100), (std::vector<uint32_t>{}));
  // With `most` at 0 the loop stops before it reads the first file.
  EXPECT_EQ(Numbers(0, 0), (std::vector<uint32_t>{}));
}

TEST_F(MsgFolderTest, KeepsA1MsgThatIsAMessage) {
  Put("1.msg", StoredMessage("from", "to", "first", "text\r"));
  // The content of a high-water mark under another number counts as a message.
  Put("2.msg", StoredMessage("CrashMail II", "All", "HighWater mark", ""));
  EXPECT_EQ(Numbers(0, 100), (std::vector<uint32_t>{1, 2}));
  // The same name now holds a mark, so number 1 disappears while 2.msg stays.
  Put("1.msg", StoredMessage("CrashMail II", "All", "HighWater mark", ""));
  EXPECT_EQ(Numbers(0, 100), (std::vector<uint32_t>{2}));
}

TEST_F(MsgFolderTest, PassesOverFilesThatAreNoMessagesAndSaysWhy) {
  Put("2.msg", "short");
  // The text alone fills the whole limit, so the header takes the file over it.
  Put("3.msg", StoredMessage("from", "to", "big", std::string(kMaxMsgFileBytes, 'x')));
  Put("4.msg", StoredMessage("from", "to", "good", "text\r"));
  EXPECT_EQ(Numbers(0, 100), (std::vector<uint32_t>{4}));
  // The skipped files are listed in number order, and each reason starts with its path.
  EXPECT_EQ(reading.skipped, (Lines{"area/2.msg: 5 bytes, a stored message header is 190",
                                    "area/3.msg: bigger than 1048576 bytes"}));
}

TEST_F(MsgFolderTest, NamesAFolderThatCannotBeListed) {
  EXPECT_EQ(ReadMsgFolder("missing", 0, 10, reading), "missing: No such file or directory");
}

}  // namespace
}  // namespace door::ftn
