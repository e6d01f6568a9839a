/*
 * Checks FileExists against real directories: its -1 or 0 answer, and what it leaves on disk. Only
 * an empty regular file may disappear, and no call may create anything, so several tests look at
 * the directory again afterwards.
 */
#include "door/session/file_exists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "testing/fake_machine.h"

namespace door {
namespace {

size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(dir);
       it != std::filesystem::directory_iterator(); ++it) {
    ++n;
  }
  return n;
}

TEST(FileExists, FileWithBytesIsThereAndUntouched) {
  testing::FakeMachine m;
  testing::TempDir dir;
  dir.Write("ZINDO.DAT", "x");
  EXPECT_EQ(FileExists("ZINDO.DAT"), -1);
  EXPECT_EQ(dir.Read("ZINDO.DAT"), "x");
}

TEST(FileExists, NameMatchedWithoutRegardToCase) {
  testing::FakeMachine m;
  testing::TempDir dir;
  dir.Write("Door.Sys", "COM1:\r\n");
  EXPECT_EQ(FileExists("DOOR.SYS"), -1);
  EXPECT_EQ(FileExists("door.sys"), -1);
  std::filesystem::create_directory(dir.path() + "/Node1");
  dir.Write("Node1/Zindo.Cfg", "DOOR.SYS\r\n");
  // A name with a slash has each component matched without regard to case, so the directory Node1
  // is found as well as the file; a bare name takes a separate lookup.
  EXPECT_EQ(FileExists(dir.path() + "/NODE1/ZINDO.CFG"), -1);
  EXPECT_EQ(FileExists("NODE1/ZINDO.CFG"), -1);
}

TEST(FileExists, EmptyFileIsDeletedAndReportedMissing) {
  testing::FakeMachine m;
  testing::TempDir dir;
  dir.Write("Bad.wrd", "");
  // The deletion has to hit the name as stored, Bad.wrd, not the spelling asked for.
  EXPECT_EQ(FileExists("BAD.WRD"), 0);
  EXPECT_FALSE(dir.Exists("Bad.wrd"));
  EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

TEST(FileExists, MissingFileIsNotCreated) {
  testing::FakeMachine m;
  testing::TempDir dir;
  EXPECT_EQ(FileExists("LINER.LAN"), 0);
  EXPECT_EQ(FileExists(dir.path() + "/NO/SUCH/DIR/FILE"), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

TEST(FileExists, DirectoryIsNoFileAndStays) {
  testing::FakeMachine m;
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/DOOR.SYS");
  // The regular-file test must come before the size and removal steps, because
  // std::filesystem::remove also deletes an empty directory.
  EXPECT_EQ(FileExists("DOOR.SYS"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/DOOR.SYS"));
}

}  // namespace
}  // namespace door
