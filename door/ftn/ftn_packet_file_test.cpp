/*
 * Exercises the naming and placing of packets against a real temporary directory. The fixture
 * makes an "inb" directory before each test, and the tests fill it with obstacles, call
 * WritePacketFile and compare both the returned path and the directory's contents. The relative
 * paths need the temporary directory to be the working directory.
 */
#include "door/ftn/ftn_packet_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fake_machine.h"

namespace door::ftn {
namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so the names are sorted to compare as a list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PacketFileName, IsEightSmallHexDigitsAndPkt) {
  EXPECT_EQ(PacketFileName(0x37b83600), "37b83600.pkt");
  EXPECT_EQ(PacketFileName(0), "00000000.pkt");
  EXPECT_EQ(PacketFileName(0xFFFFFFFF), "ffffffff.pkt");
  EXPECT_EQ(std::string(kPacketTempPrefix).find(".pkt"), std::string::npos);
}

class PacketFileTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dir.path() + "/inb"); }
  door::testing::TempDir dir;
  std::string path;
};

TEST_F(PacketFileTest, WritesTheBytesUnderTheFirstName) {
  // The explicit length keeps the NUL and what follows it: 6 + 1 + 5 bytes.
  const std::string bytes("packet\0bytes", 12);
  ASSERT_EQ(WritePacketFile("inb", bytes, 0x10, path), "");
  EXPECT_EQ(path, "inb/00000010.pkt");
  EXPECT_EQ(dir.Read("inb/00000010.pkt"), bytes);
  // The only entry is the packet, so no temporary file was left behind.
  EXPECT_EQ(Names(dir.path() + "/inb"), std::vector<std::string>{"00000010.pkt"});
  ASSERT_EQ(WritePacketFile(dir.path() + "/inb/", "x", 0x20, path), "");
  EXPECT_EQ(path, dir.path() + "/inb/00000020.pkt");
}

TEST_F(PacketFileTest, NeverReplacesWhatIsThere) {
  dir.Write("inb/00000010.pkt", "first");
  std::filesystem::create_directory(dir.path() + "/inb/00000011.pkt");
  // The link's target does not exist, yet the link itself takes the name: a check that followed
  // links would call it free.
  ASSERT_EQ(symlink("elsewhere", "inb/00000012.pkt"), 0);
  ASSERT_EQ(WritePacketFile("inb", "second", 0x10, path), "");
  EXPECT_EQ(path, "inb/00000013.pkt");
  EXPECT_EQ(dir.Read("inb/00000010.pkt"), "first");
  EXPECT_EQ(dir.Read("inb/00000013.pkt"), "second");
  EXPECT_EQ(Names(dir.path() + "/inb"), (std::vector<std::string>{"00000010.pkt", "00000011.pkt",
                                                                  "00000012.pkt", "00000013.pkt"}));
}

TEST_F(PacketFileTest, NamesWrapAfterTheLast) {
  dir.Write("inb/ffffffff.pkt", "old");
  ASSERT_EQ(WritePacketFile("inb", "new", 0xFFFFFFFF, path), "");
  EXPECT_EQ(path, "inb/00000000.pkt");
}

TEST_F(PacketFileTest, GivesUpWhenEveryNameIsTaken) {
  // The bound is inclusive: the first name and 1000 more, 00000100 to 000004e8, are taken.
  for (uint32_t n = 0; n <= static_cast<uint32_t>(kPacketNameTries); ++n) {
    dir.Write("inb/" + PacketFileName(0x100 + n), "");
  }
  EXPECT_EQ(WritePacketFile("inb", "x", 0x100, path),
            "inb/: no free packet name from 00000100.pkt in 1001 tries");
  EXPECT_EQ(path, "");
  // One number lower is free, so the same full directory still takes a packet.
  ASSERT_EQ(WritePacketFile("inb", "x", 0xFF, path), "");
  EXPECT_EQ(path, "inb/000000ff.pkt");
}

TEST_F(PacketFileTest, NamesADirectoryItCannotWrite) {
  EXPECT_EQ(WritePacketFile("gone", "x", 1, path), "gone/: No such file or directory");
  EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace door::ftn
