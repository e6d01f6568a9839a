/*
 * Checks how text is cut into lines on three routes: a file found by name, an open descriptor and
 * bytes in memory. The cases write a file through a TempDir, read it back by a bare name or a
 * path, and compare the lines. Bare names are looked up in the current directory, so those cases
 * need the TempDir alive and current while they read. Beyond the text itself, the tests measure
 * buffer capacity and bytes read, since the bounds exist to limit cost.
 */
#include "door/session/text_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/fake_machine.h"

namespace door {
namespace {

using Lines = std::vector<std::string>;

struct LineCase {
  const char* what;
  // A std::string, not a C string, so that a case can hold a NUL byte by giving its length.
  std::string bytes;
  Lines lines;
};

TEST(ReadTextLines, EveryLineEndPackagesWrite) {
  const LineCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"mixed in one file", "one\ntwo\r\nthree\rfour\n", {"one", "two", "three", "four"}},
      {"last line without an end", "one\r\ntwo", {"one", "two"}},
      {"only a last line", "solo", {"solo"}},
      {"empty lines kept", "one\r\n\r\n\nfour\r\r", {"one", "", "", "four", ""}},
      {"LF then CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
      {"a file of one line end", "\r\n", {""}},
      {"nothing at all", "", {}},
      {"bytes of every kind kept",
       std::string("\x00\xff\x1b[0m\t \x03", 9) + "\n",
       {std::string("\x00\xff\x1b[0m\t \x03", 9)}},
  };
  for (const LineCase& c : cases) {
    testing::TempDir dir;
    dir.Write("FILE.TXT", c.bytes);
    EXPECT_EQ(ReadTextLines("FILE.TXT", 100), c.lines) << c.what;
    // Bytes in memory are cut by the same rule.
    EXPECT_EQ(SplitTextLines(c.bytes, 100), c.lines) << c.what;
  }
}

// The splitter is fed once here, with no file or read boundary involved. With a bound of 3,
// "abcdefgh" gives "abc" and the scan still runs on to its line end, so "defgh" never becomes a
// line of its own.
TEST(SplitTextLines, StopsAtMaxLinesAndCutsLongLines) {
  const std::string bytes = "abcdefgh\r\nxy\r\n" + std::string(50000, 'z') + "\nafter\nmore";
  EXPECT_EQ(SplitTextLines(bytes, 10, 3), (Lines{"abc", "xy", "zzz", "aft", "mor"}));
  EXPECT_EQ(SplitTextLines(bytes, 2, 3), (Lines{"abc", "xy"}));
  EXPECT_EQ(SplitTextLines(bytes, 0, 3), Lines{});
}

TEST(ReadTextLines, CrLfSplitAcrossReadsIsOneEnd) {
  // The door reads in pieces; a CR at the end of one piece and its LF at
  // the start of the next must still be one line end, wherever they fall.
  for (size_t first : {size_t{4095}, size_t{8191}, size_t{8192}, size_t{16383}}) {
    // After 8191 x's the CR is the last byte of the first 8192-byte read and the LF opens the
    // second; 16383 does the same one read later. With 8192 the CR itself opens the second read,
    // and with 4095 the whole pair lies inside the first.
    testing::TempDir dir;
    dir.Write("FILE.TXT", std::string(first, 'x') + "\r\nnext\r\n");
    // The bound must exceed 16383, or the longest first line would come back cut.
    Lines lines = ReadTextLines("FILE.TXT", 10, 20000);
    ASSERT_EQ(lines.size(), 2u) << "first line of " << first;
    EXPECT_EQ(lines[0], std::string(first, 'x'));
    EXPECT_EQ(lines[1], "next");
  }
}

TEST(ReadTextLines, StopsAtMaxLines) {
  testing::TempDir dir;
  dir.Write("FILE.TXT", "1\r\n2\r\n3\r\n4\r\n5\r\n");
  EXPECT_EQ(ReadTextLines("FILE.TXT", 3), (Lines{"1", "2", "3"}));
  EXPECT_EQ(ReadTextLines("FILE.TXT", 0), Lines{});
  EXPECT_EQ(ReadTextLines("FILE.TXT", 99).size(), 5u);
}

TEST(ReadTextLines, LongLineCutAndItsRestSkipped) {
  testing::TempDir dir;
  dir.Write("FILE.TXT", "abcdefgh\r\nxy\r\n" + std::string(50000, 'z') + "\nafter");
  // The z's span several reads, so the skipping of a line's rest must carry over from one piece to
  // the next.
  Lines lines = ReadTextLines("FILE.TXT", 10, 3);
  EXPECT_EQ(lines, (Lines{"abc", "xy", "zzz", "aft"}));
}

TEST(ReadTextLines, LongLineBufferStaysWithinTheBound) {
  testing::TempDir dir;
  dir.Write("FILE.TXT", std::string(3 * 1024 * 1024, 'q'));
  Lines lines = ReadTextLines("FILE.TXT", 1, 100);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(100, 'q'));
  EXPECT_LE(lines[0].capacity(), 100u);

  // A line that starts near the end of one read and goes on in the next
  // grows its buffer twice; the second growth too stops at the bound.
  dir.Write("FILE.TXT", std::string(8131, 'a') + "\n" + std::string(3 * 1024 * 1024, 'q'));
  // The a's and their LF take 8132 bytes, leaving 60 q's in the first read. The next read needs
  // 100, and doubling 60 would give 120, which is clamped to 100.
  lines = ReadTextLines("FILE.TXT", 2, 100);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], std::string(100, 'q'));
  EXPECT_LE(lines[1].capacity(), 100u);
}

// Bytes this process has read from files so far.
uint64_t BytesRead() {
  // rchar counts the bytes that read calls return, even when they come from the page cache, so a
  // hole in a file counts like real data.
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

TEST(ReadTextLines, HugeFileCostsOnlyTheLinesAskedFor) {
  ASSERT_TRUE(std::filesystem::exists("/proc/self/io"))
      << "needs /proc/self/io (a kernel with task I/O accounting) to count reads";
  testing::TempDir dir;
  std::string head;
  for (int i = 1; i <= 40; ++i) head += "line " + std::to_string(i) + "\r\n";
  // The 40 lines take 351 bytes, so one 8192-byte read holds all 29 wanted.
  dir.Write("HUGE.SYS", head);
  // 100 MiB that takes no disk: the part after the lines is a hole.
  ASSERT_EQ(truncate((dir.path() + "/HUGE.SYS").c_str(), 100L * 1024 * 1024), 0);

  uint64_t before = BytesRead();
  Lines lines = ReadTextLines("HUGE.SYS", 29);
  uint64_t cost = BytesRead() - before;

  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines[28], "line 29");
  EXPECT_LT(cost, 64u * 1024) << "read " << cost << " bytes for 29 short lines";
}

TEST(ReadTextLines, NameFoundWithoutRegardToCase) {
  testing::TempDir dir;
  dir.Write("door.sys", "lower\r\n");
  dir.Write("Board.Dat", "mixed\r\n");
  EXPECT_EQ(ReadTextLines("DOOR.SYS", 5), Lines{"lower"});
  EXPECT_EQ(ReadTextLines("BOARD.DAT", 5), Lines{"mixed"});
}

TEST(ReadTextLines, PathComponentsFoundWithoutRegardToCase) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/Node1");
  dir.Write("Node1/Zindo.Cfg", "DOOR.SYS\r\n1\r\n");
  EXPECT_EQ(ReadTextLines("NODE1/ZINDO.CFG", 5), (Lines{"DOOR.SYS", "1"}));
  // Both calls contain a slash, so each goes through the path lookup, once relative and once
  // absolute.
  EXPECT_EQ(ReadTextLines(dir.path() + "/NODE1/ZINDO.CFG", 5), (Lines{"DOOR.SYS", "1"}));
}

TEST(ReadTextLines, WhatIsNoFileGivesNoLines) {
  testing::TempDir dir;
  EXPECT_EQ(ReadTextLines("MISSING.TXT", 5), Lines{});
  EXPECT_EQ(ReadTextLines("", 5), Lines{});
  std::filesystem::create_directory(dir.path() + "/ADIR");
  EXPECT_EQ(ReadTextLines("ADIR", 5), Lines{});
  // A FIFO under the name would block a reader for good.
  ASSERT_EQ(mkfifo((dir.path() + "/PIPE.SYS").c_str(), 0600), 0);
  EXPECT_EQ(ReadTextLines("PIPE.SYS", 5), Lines{});
}

TEST(ReadTextLinesFrom, ReadsAnOpenDescriptorAndLeavesItOpen) {
  testing::TempDir dir;
  dir.Write("BOARD", "one\r\ntwo\nthree");
  const int fd = open("BOARD", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadTextLinesFrom(fd, 2, 3), (Lines{"one", "two"}));
  // The first call's single read took all 14 bytes, so "three" was consumed though not returned.
  EXPECT_EQ(ReadTextLinesFrom(fd, 5), Lines{}) << "read on from where it stopped: the end";
  // The seek also rewinds the file for the next call.
  EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0) << "still open";
  EXPECT_EQ(ReadTextLinesFrom(fd, 5, 2), (Lines{"on", "tw", "th"}));
  close(fd);
}

}  // namespace
}  // namespace door
