/*
 * Checks how settings text becomes a BoardSettings, first from lines in memory and then through
 * files. The SettingsFromIni tests build on one complete [network] section and compare the values
 * and the exact problem texts. The LoadBoardSettings tests write real files, set or clear
 * ZINDO_INI, and look at the returned settings, the screen and DEBUG.MUL.
 */
#include "board/board_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "door/platform/machine.h"
#include "testing/fake_machine.h"
#include "testing/screen_checks.h"

namespace board {
namespace {

BoardSettings From(const std::vector<std::string>& lines) {
  return SettingsFromIni(door::ParseIni(lines), "ZINDO.INI");
}

const std::vector<std::string> kNetwork = {
    "[network]",
    "address = 21:1/100",
    "system = Test BBS A",
    "packets = /var/spool/ftn/toss",
    "echo = /var/spool/ftn/msg/fsx_dat",
};

// The first half leaves the optional keys out to see their defaults. The second adds them and
// reopens the file with a [board] section, where the sysop's "No" must win over the authors
// default that a working network gives.
TEST(SettingsFromIni, ACompleteNetworkIsOnAndShowsAuthorsUnlessTold) {
  BoardSettings settings = From(kNetwork);
  EXPECT_TRUE(settings.problems.empty());
  EXPECT_TRUE(settings.network);
  EXPECT_TRUE(settings.authors);
  EXPECT_EQ(settings.net.address, "21:1/100");
  EXPECT_EQ(settings.net.system, "Test BBS A");
  EXPECT_EQ(settings.net.area, "FSX_DAT");  // the default echo
  EXPECT_EQ(settings.net.link, "");
  EXPECT_EQ(settings.net.password, "");
  EXPECT_TRUE(settings.net.ignore.empty());

  std::vector<std::string> lines = kNetwork;
  lines.insert(lines.end(), {"area = LOCAL_1L", "link = 21:1/1", "password = PKTPW",
                             "ignore = Spammer , Bad BBS,,", "[board]", "authors = No"});
  settings = From(lines);
  EXPECT_TRUE(settings.network);
  EXPECT_FALSE(settings.authors);
  EXPECT_EQ(settings.net.area, "LOCAL_1L");
  EXPECT_EQ(settings.net.link, "21:1/1");
  EXPECT_EQ(settings.net.password, "PKTPW");
  EXPECT_EQ(settings.net.ignore, (std::vector<std::string>{"Spammer", "Bad BBS"}));
}

// Authors follows the network when not given, so an empty file leaves both off; an explicit yes
// turns authors on without bringing up a network.
TEST(SettingsFromIni, WithoutANetworkAuthorsAreOffUnlessAsked) {
  EXPECT_FALSE(From({}).authors);
  EXPECT_FALSE(From({}).network);
  const BoardSettings settings = From({"[board]", "authors = yes"});
  EXPECT_TRUE(settings.problems.empty());
  EXPECT_TRUE(settings.authors);
  EXPECT_FALSE(settings.network);
}

TEST(SettingsFromIni, EachWrongSettingIsNamedAndTurnsTheNetworkOff) {
  struct Case {
    std::vector<std::string> extra;  // after the complete [network]
    std::string problem;
  };
  const Case cases[] = {
      {{"adress = 21:1/100"},
       "ZINDO.INI line 6: unknown key \"adress\" in [network] (address, system, area, packets, "
       "link, password, echo, ignore)"},
      {{"password = longerthan8"}, "ZINDO.INI line 6: password is longer than 8"},
      {{"area = FSX DAT"}, "ZINDO.INI line 6: area holds a blank"},
      {{"link ="}, "ZINDO.INI line 6: link is empty"},
      {{"system = Test BBS A"}, "ZINDO.INI line 6: system is given twice"},
      {{"system2 \x1b[31m = x"},
       "ZINDO.INI line 6: unknown key \"system2 \x1b[31m\" in [network] (address, system, area, "
       "packets, link, password, echo, ignore)"},
      {{"[board]", "authors = maybe"},
       "ZINDO.INI line 7: authors is \"maybe\", expected yes or no"},
      {{"[board]", "colour = 4"}, "ZINDO.INI line 7: unknown key \"colour\" in [board] (authors)"},
      {{"[web]"}, "ZINDO.INI line 6: unknown section [web] ([board], [network])"},
      {{"no equals sign"}, "ZINDO.INI line 6: expected key = value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    std::vector<std::string> lines = kNetwork;
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    const BoardSettings settings = From(lines);
    // Comparing the whole list also proves that the slip causes exactly one problem.
    EXPECT_EQ(settings.problems, std::vector<std::string>{c.problem});
    EXPECT_FALSE(settings.network);
  }
}

TEST(SettingsFromIni, AnIncompleteNetworkSaysWhatItLacks) {
  const BoardSettings settings = From({"# ours", "[network]", "system = A", "packets = out"});
  EXPECT_EQ(settings.problems,
            std::vector<std::string>{"ZINDO.INI line 2: [network] lacks address, echo (it needs "
                                     "address, system, packets and echo)"});
  EXPECT_FALSE(settings.network);
  EXPECT_FALSE(settings.authors);
}

// The door reads and logs in the current directory while the tests look in `dir`, so they rely on
// TempDir being the current one.
class LoadBoardSettingsTest : public ::testing::Test {
 protected:
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
};

TEST_F(LoadBoardSettingsTest, NoFileChangesNothingAndSaysNothing) {
  // A value inherited from the environment would lead the load to some other file.
  unsetenv("ZINDO_INI");
  const BoardSettings settings = LoadBoardSettings();
  EXPECT_EQ(settings.file, "");
  EXPECT_FALSE(settings.network);
  EXPECT_FALSE(settings.authors);
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
}

TEST_F(LoadBoardSettingsTest, ProblemsReachTheSysopsScreenAndTheLog) {
  // The lower-case name exercises the search without regard to case, and the file's own spelling
  // must come back in `file` and in the message. The CR LF ends must not become part of the
  // values.
  dir.Write("zindo.ini", "[network]\r\naddress = 21:1/100\r\n");
  unsetenv("ZINDO_INI");
  const BoardSettings settings = LoadBoardSettings();
  const std::string said =
      "zindo.ini line 1: [network] lacks system, packets, echo (it needs address, system, "
      "packets and echo); the network is off for this run";
  EXPECT_EQ(settings.file, "zindo.ini");
  EXPECT_FALSE(settings.network);
  EXPECT_EQ(door::testing::RowWith("zindo.ini line 1: [network] lacks system"), 1);
  const std::string log = dir.Read("DEBUG.MUL");
  // rfind from position 0 matches at the very start or not at all, so this asks whether the log
  // begins with the record.
  EXPECT_EQ(log.rfind(said + ".  ", 0), 0u) << log;

  // ZINDO_INI names a file elsewhere; one that is no file is said so.
  ASSERT_EQ(mkdir("settings.d", 0755), 0);
  // A directory is not missing, so the load goes on to open it, and the refusal to open becomes
  // the one problem, with no line number.
  setenv("ZINDO_INI", "settings.d", 1);
  const BoardSettings other = LoadBoardSettings();
  // ASSERT, since the next line indexes the list. Stopping here would skip the unsetenv below,
  // which is why the tests of this fixture clear the variable themselves before loading.
  ASSERT_EQ(other.problems.size(), 1u);
  EXPECT_EQ(other.problems[0], "settings.d: not a regular file (a directory)");
  EXPECT_FALSE(other.network);
  unsetenv("ZINDO_INI");
}

}  // namespace
}  // namespace board
