#include "board/board_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace board {
namespace {

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

const std::string kBlankBoard = Lines({" ", " ", " ", " ", " ", " ", " ", " ", " ", " "});

TEST(EnsureBoardFile, CreatesTenSingleBlankLines) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  EnsureBoardFile();
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
  dir.Write("ZINDO.DAT", "");  // an empty board counts as missing
  EnsureBoardFile();
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
}

TEST(SaveBoard, NewLineOnTopOldestDropped) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  SaveBoard("\x03" "4hi");
  EXPECT_EQ(dir.Read("ZINDO.DAT"), Lines({"\x03" "4hi", " ", " ", " ", " ", " ", " ", " ", " ", " "}));
  SaveBoard("\x03" "1second");
  EXPECT_EQ(dir.Read("ZINDO.DAT"),
            Lines({"\x03" "1second", "\x03" "4hi", " ", " ", " ", " ", " ", " ", " ", " "}));
}

TEST(SaveBoard, HandEditedBoardsComeBackAsTenLines) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  // Twelve lines: the new one and the first nine old ones are kept.
  dir.Write("zindo.dat", Lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  SaveBoard("new");
  EXPECT_EQ(dir.Read("zindo.dat"), Lines({"new", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_FALSE(dir.Exists("ZINDO.DAT.new." + std::to_string(getpid())));
  // Three lines with LF ends: the missing lines become single blanks.
  dir.Write("zindo.dat", "a\nb\nc");
  SaveBoard("new");
  EXPECT_EQ(dir.Read("zindo.dat"), Lines({"new", "a", "b", "c", " ", " ", " ", " ", " ", " "}));
}

TEST(SaveBoard, ReplacesTheSharedBoardBehindALink) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  mkdir("shared", 0755);
  mkdir("node1", 0755);
  dir.Write("shared/ZINDO.DAT", kBlankBoard);
  ASSERT_EQ(symlink("../shared/ZINDO.DAT", "node1/ZINDO.DAT"), 0);
  ASSERT_EQ(chdir("node1"), 0);
  SaveBoard("from node 1");
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(dir.Read("shared/ZINDO.DAT"),
            Lines({"from node 1", " ", " ", " ", " ", " ", " ", " ", " ", " "}));
  char target[64] = {};
  EXPECT_GT(readlink("node1/ZINDO.DAT", target, sizeof target - 1), 0) << "still a link";
  EXPECT_TRUE(dir.Exists("shared/ZINDO.LCK"));
}

TEST(SaveBoard, LeftoversOfAKilledSaveAreRemoved) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  dir.Write("ZINDO.DAT.new.99999", "half a bo");
  SaveBoard("x");
  EXPECT_FALSE(dir.Exists("ZINDO.DAT.new.99999"));
}

TEST(SaveBoard, NodesSavingAtOnceLoseNoLine) {
  door::testing::TempDir dir;
  constexpr int kNodes = 8;
  for (int round = 0; round < 5; ++round) {
    dir.Write("ZINDO.DAT", kBlankBoard);
    std::vector<pid_t> children;
    for (int node = 0; node < kNodes; ++node) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        SaveBoard("node " + std::to_string(node));
        _exit(0);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream board(dir.Read("ZINDO.DAT"));
    std::set<std::string> seen;
    std::string line;
    int count = 0;
    while (std::getline(board, line)) {
      ASSERT_FALSE(line.empty());
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      seen.insert(line);
      ++count;
    }
    EXPECT_EQ(count, 10);
    for (int node = 0; node < kNodes; ++node) {
      EXPECT_TRUE(seen.count("node " + std::to_string(node))) << "round " << round << " node " << node;
    }
  }
}

TEST(ShowBoard, ArtAroundTheCentredLinesExactBytes) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  m.GoRemote();
  door::DoorSession.DirectVideo = -1;
  door::DoorSession.AnsiOn = -1;
  door::DoorSession.Luseransi = -1;
  door::DoorSession.EndTime = 100000;
  dir.Write("TOP.ANS", "top\r\n");
  dir.Write("TOP.ASC", "plain top\r\n");
  dir.Write("BOT.ANS", "bot");
  dir.Write("ZINDO.DAT", Lines({"\x03" "4hi", " "}));
  ShowBoard("zindo.dat");
  EXPECT_EQ(m.line.sent, "top\r\n" + std::string(38, ' ') + "\x1b[0;1;37;44mhi\x1b[0m\r\n" +
                             std::string(39, ' ') + " \r\n" + "bot\r\n");
  EXPECT_EQ(door::testing::ScreenRow(2), std::string(38, ' ') + "hi");
}

}  // namespace
}  // namespace board
