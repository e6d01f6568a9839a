#include "door/platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "testing/fake_machine.h"

namespace door::platform {
namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

class FilesTest : public ::testing::Test {
 protected:
  void MakeDir(const std::string& name) {
    std::filesystem::create_directory(dir.path() + "/" + name);
  }

  door::testing::TempDir dir;
};

TEST_F(FilesTest, FindFileKeepsAnExactName) {
  dir.Write("ZINDO.DAT", "x");
  EXPECT_EQ(FindFile("ZINDO.DAT"), "ZINDO.DAT");
}

TEST_F(FilesTest, FindFileFindsTheNameInAnotherCase) {
  dir.Write("zindo.dat", "x");
  dir.Write("Bad.wrd", "x");
  MakeDir("Art");
  EXPECT_EQ(FindFile("ZINDO.DAT"), "zindo.dat");
  EXPECT_EQ(FindFile("bad.WRD"), "Bad.wrd");
  EXPECT_EQ(FindFile("ART"), "Art");
}

TEST_F(FilesTest, FindFilePrefersTheExactNameAmongSeveral) {
  dir.Write("Top.ans", "1");
  dir.Write("TOP.ANS", "2");
  dir.Write("top.ans", "3");
  EXPECT_EQ(FindFile("Top.ans"), "Top.ans");
  EXPECT_EQ(FindFile("TOP.ANS"), "TOP.ANS");
  EXPECT_EQ(FindFile("top.ans"), "top.ans");
  // Without an exact match, the same one every time.
  EXPECT_EQ(FindFile("tOP.ANS"), "TOP.ANS");
}

TEST_F(FilesTest, FindFileKeepsAMissingNameSoItCanBeCreated) {
  dir.Write("ZINDO.DAT", "x");
  EXPECT_EQ(FindFile("DEBUG.MUL"), "DEBUG.MUL");
  EXPECT_EQ(FindFile("ZINDO.DA"), "ZINDO.DA");
  EXPECT_EQ(FindFile(""), "");
}

TEST_F(FilesTest, FindFileFoldsAsciiLettersOnly) {
  dir.Write("caf\xe9.txt", "x");
  dir.Write("a_b", "x");
  EXPECT_EQ(FindFile("CAF\xe9.TXT"), "caf\xe9.txt");
  // 0xC9 is 0xE9's capital in Latin-1 only; names are not in Latin-1.
  EXPECT_EQ(FindFile("caf\xc9.txt"), "caf\xc9.txt");
  EXPECT_EQ(FindFile("A\x7f"
                     "B"),
            "A\x7f"
            "B");  // DEL is not "_" folded
}

TEST_F(FilesTest, FindFileResolvesANameWithDirectories) {
  MakeDir("Node1");
  dir.Write("Node1/zindo.cfg", "x");
  EXPECT_EQ(FindFile("NODE1/ZINDO.CFG"), "Node1/zindo.cfg");
}

TEST_F(FilesTest, ResolvePathMatchesEveryComponentWithoutCase) {
  MakeDir("Node1");
  dir.Write("Node1/zindo.cfg", "x");
  EXPECT_EQ(ResolvePath(dir.path() + "/NODE1/ZINDO.CFG"), dir.path() + "/Node1/zindo.cfg");
  // The way the command tail brings it: all in capitals, from the root.
  EXPECT_EQ(ResolvePath(Upper(dir.path()) + "/NODE1/ZINDO.CFG"), dir.path() + "/Node1/zindo.cfg");
  EXPECT_EQ(ResolvePath("NODE1/ZINDO.CFG"), "Node1/zindo.cfg");
}

TEST_F(FilesTest, ResolvePathKeepsMissingComponentsAsGiven) {
  MakeDir("Node1");
  EXPECT_EQ(ResolvePath("NODE1/NEW.DAT"), "Node1/NEW.DAT");
  EXPECT_EQ(ResolvePath("NODE1/SUB/NEW.DAT"), "Node1/SUB/NEW.DAT");
  EXPECT_EQ(ResolvePath("NODE2/NODE1"), "NODE2/NODE1");
  EXPECT_EQ(ResolvePath(dir.path() + "/NONE/NODE1"), dir.path() + "/NONE/NODE1");
}

TEST_F(FilesTest, ResolvePathPrefersExactDirectoriesOnTheWay) {
  MakeDir("Node1");
  MakeDir("NODE1");
  dir.Write("Node1/a.cfg", "x");
  dir.Write("NODE1/B.CFG", "x");
  EXPECT_EQ(ResolvePath("Node1/A.CFG"), "Node1/a.cfg");
  EXPECT_EQ(ResolvePath("NODE1/b.cfg"), "NODE1/B.CFG");
}

TEST_F(FilesTest, ResolvePathKeepsDotsAndSlashes) {
  MakeDir("Node1");
  dir.Write("Node1/zindo.cfg", "x");
  EXPECT_EQ(ResolvePath("./NODE1/../NODE1/ZINDO.CFG"), "./Node1/../Node1/zindo.cfg");
  EXPECT_EQ(ResolvePath("NODE1//ZINDO.CFG"), "Node1//zindo.cfg");
  EXPECT_EQ(ResolvePath("NODE1/"), "Node1/");
  EXPECT_EQ(ResolvePath(dir.path() + "/NODE1/./ZINDO.CFG"), dir.path() + "/Node1/./zindo.cfg");
  EXPECT_EQ(ResolvePath("/"), "/");
  EXPECT_EQ(ResolvePath(""), "");
}

TEST_F(FilesTest, ResolvePathLeavesDosNamesAlone) {
  dir.Write("zindo.cfg", "x");
  EXPECT_EQ(ResolvePath("C:\\BBS\\ZINDO.CFG"), "C:\\BBS\\ZINDO.CFG");
}

}  // namespace
}  // namespace door::platform
