/*
 * Runs both functions on real files, directories, a link and a FIFO made afresh in a temporary
 * directory, comparing whole error texts as well as results. Most paths are bare names, so the
 * current directory must be the one TempDir writes to. Limits are tried at the exact size and one
 * below, where success turns to refusal.
 */
#include "door/platform/file_contents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fake_machine.h"

namespace door::platform {
namespace {

TEST(ReadWholeFile, ReadsEveryByte) {
  door::testing::TempDir dir;
  // The explicit length keeps what follows the NUL, where a plain C string would end.
  std::string bytes("a\0b\r\n", 5);
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i);
  dir.Write("base.jhr", bytes);
  std::string contents;
  // The limit equals the size, 3005 bytes: the one-byte probe must find the end here, not report a
  // file too big.
  EXPECT_EQ(ReadWholeFile("base.jhr", bytes.size(), contents), "");
  EXPECT_EQ(contents, bytes);
}

TEST(ReadWholeFile, ReadsAnEmptyFile) {
  door::testing::TempDir dir;
  dir.Write("empty", "");
  // Old text shows that `contents` is cleared even when no byte is read.
  std::string contents = "old";
  EXPECT_EQ(ReadWholeFile("empty", 10, contents), "");
  EXPECT_EQ(contents, "");
}

TEST(ReadWholeFile, RefusesAFileOverTheBound) {
  door::testing::TempDir dir;
  dir.Write("big", "12345");
  std::string contents;
  EXPECT_EQ(ReadWholeFile("big", 4, contents), "big: bigger than 4 bytes");
  EXPECT_EQ(contents, "");
}

TEST(ReadWholeFile, RefusesWhatIsNotAPlainFile) {
  door::testing::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/sub");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  std::string contents;
  EXPECT_EQ(ReadWholeFile("sub", 100, contents), "sub: not a regular file (a directory)");
  // A blocking open of a FIFO with no writer would hang the test; the refusal comes from lstat,
  // before any open.
  EXPECT_EQ(ReadWholeFile("fifo", 100, contents), "fifo: not a regular file (a FIFO)");
  EXPECT_EQ(ReadWholeFile("missing", 100, contents), "missing: No such file or directory");
}

TEST(ReadWholeFile, FollowsALinkOnlyWhenAsked) {
  door::testing::TempDir dir;
  dir.Write("real", "text");
  ASSERT_EQ(symlink("real", "link"), 0);
  std::string contents;
  EXPECT_EQ(ReadWholeFile("link", 100, contents), "link: not a regular file (a link)");
  EXPECT_EQ(ReadWholeFile("link", 100, contents, LinkAtName::kFollowed), "");
  EXPECT_EQ(contents, "text");
}

TEST(ListDirectory, GivesTheNamesSortedWithoutDots) {
  door::testing::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/area");
  for (const char* name : {"3.msg", "10.msg", "1.MSG", "notes"})
    dir.Write(std::string("area/") + name, "");
  std::vector<std::string> names;
  EXPECT_EQ(ListDirectory("area", 10, names), "");
  // Bytewise, not numeric: '.' sorts before '0', so 1.MSG precedes 10.msg, and '1' before '3' puts
  // 10.msg ahead of 3.msg.
  EXPECT_EQ(names, (std::vector<std::string>{"1.MSG", "10.msg", "3.msg", "notes"}));
  EXPECT_EQ(ListDirectory("", 10, names), "");
  EXPECT_EQ(names, std::vector<std::string>{"area"});
}

TEST(ListDirectory, RefusesMoreNamesThanTheBound) {
  door::testing::TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.Write(name, "");
  std::vector<std::string> names;
  EXPECT_EQ(ListDirectory("", 3, names), "");
  EXPECT_EQ(names.size(), 3u);
  // The third name arrives with two already stored, so the listing fails and those two are
  // dropped.
  EXPECT_EQ(ListDirectory("", 2, names), ".: more than 2 names");
  EXPECT_TRUE(names.empty());
}

TEST(ListDirectory, NamesAMissingDirectory) {
  door::testing::TempDir dir;
  std::vector<std::string> names;
  EXPECT_EQ(ListDirectory("gone", 10, names), "gone: No such file or directory");
}

}  // namespace
}  // namespace door::platform
