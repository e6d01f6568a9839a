/*
 * Checks ReadTribbsSys by its effects: the tests write a drop file into a temporary directory, run
 * the reader and compare the fields it left in the global DoorSession. One test reads a stored
 * fixture; the table-driven ones replace single lines of a plain call through TribbsSys and
 * ReadFrom, with a new FakeMachine for each row. The last two cover a file that stops early and
 * one that is absent.
 */
#include "door/session/tribbs_sys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "door/session/door_session.h"
#include "testing/drop_fixtures.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

using testing::DropFixture;
using testing::FakeMachine;
using testing::ScreenRow;
using testing::TempDir;

TEST(ReadTribbsSys, ReadsTheFixtureFile) {
  FakeMachine m;  // the clock says 12-21-1995
  TempDir dir;
  // The reader asks for TRIBBS.SYS, so this spelling also checks that a mixed-case name is found.
  dir.Write("Tribbs.Sys", DropFixture("handmade-tribbs", "Tribbs.Sys"));
  DoorSession.NodeNumber = 5;  // not TRIBBS.SYS's to change
  ReadTribbsSys();
  const DoorSessionRecord& s = DoorSession;
  // The 13-character name is padded with 17 blanks to UserName's 30 and with 27 to RealName's 40.
  EXPECT_EQ(s.UserName.str(), "Dana Kowalski" + std::string(17, ' '));
  EXPECT_EQ(s.RealName.str(), "Dana Kowalski" + std::string(27, ' '));
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.Luseransi, -1);
  EXPECT_EQ(s.SecondsLeft, 2700);
  EXPECT_EQ(s.UserAge, 24);  // born 07/14/71, the date followed by blanks
  EXPECT_EQ(s.DropPort, 1);
  EXPECT_EQ(s.BaudRate, 38400);
  EXPECT_EQ(s.DteRate, 38400);  // line 14 is 0: no locked speed
  EXPECT_EQ(s.BbsName.Trimmed(), "The Rusty Modem BBS");
  EXPECT_EQ(s.NodeNumber, 5);
  EXPECT_EQ(s.SysopName, FixedText<40>());
}

// A TRIBBS.SYS of 17 lines: the fixture's call with some lines replaced.
std::string TribbsSys(const std::map<int, std::string>& replaced) {
  const char* const plain[17] = {"17",
                                 "Dana Kowalski",
                                 "SECRET",
                                 "30",
                                 "N",
                                 "Y",
                                 "45",
                                 "503-555-0142",
                                 "Portland, OR",
                                 "07/14/71",
                                 "2",
                                 "1",
                                 "38400",
                                 "0",
                                 "Y",
                                 "Y",
                                 "The Rusty Modem BBS"};
  return testing::DropFileWith({std::begin(plain), std::end(plain)}, replaced, "\n");
}

void ReadFrom(const std::string& bytes) {
  TempDir dir;
  dir.Write("TRIBBS.SYS", bytes);
  ReadTribbsSys();
}

TEST(ReadTribbsSys, MinutesLeftBecomeSeconds) {
  // The minutes are limited to 16 bits before the multiplication: 99999 becomes 32767, which gives
  // 1966020 seconds. Text that is no number counts as 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"600", 36000}, {"0", 0}, {"99999", 32767 * 60}, {"-99999", -32768 * 60}, {"x", 0}};
  for (const auto& [line, seconds] : cases) {
    FakeMachine m;
    ReadFrom(TribbsSys({{7, line}}));
    EXPECT_EQ(DoorSession.SecondsLeft, seconds) << line;
  }
}

TEST(ReadTribbsSys, LockedSpeedFallsBackOnTheConnectSpeed) {
  struct Case {
    const char* baud;
    const char* locked;
    int32_t dte_rate;
  };
  const Case cases[] = {
      {"14400", "0", 14400}, {"14400", "57600", 57600}, {"0", "0", 0}, {"2400", "", 2400}};
  for (const Case& c : cases) {
    FakeMachine m;
    ReadFrom(TribbsSys({{13, c.baud}, {14, c.locked}}));
    EXPECT_EQ(DoorSession.DteRate, c.dte_rate) << c.baud << " / " << c.locked;
  }
}

TEST(ReadTribbsSys, AnsiOnlyFromExactYOrN) {
  const std::pair<const char*, int16_t> cases[] = {{"Y", -1}, {"N", 0}, {"y", 7},
                                                   {"n", 7},  {"", 7},  {"Yes", 7}};
  for (const auto& [line, flag] : cases) {
    FakeMachine m;
    // The reader itself stores only -1 or 0 here, so finding 7 again proves the line was ignored.
    DoorSession.Luseransi = 7;  // anything but Y or N leaves it as it was
    ReadFrom(TribbsSys({{6, line}}));
    EXPECT_EQ(DoorSession.Luseransi, flag) << '"' << line << '"';
  }
}

TEST(ReadTribbsSys, RealNameIsTheCutUserName) {
  FakeMachine m;
  const std::string name = "Bartholomew Maximilian Fairweathers";  // 35 characters
  ReadFrom(TribbsSys({{2, name}}));
  EXPECT_EQ(DoorSession.UserName.str(), name.substr(0, 30));
  // RealName has room for all 35 characters; the cut at 30 shows that it is copied from UserName
  // and not from the line.
  EXPECT_EQ(DoorSession.RealName.str(), name.substr(0, 30) + std::string(10, ' '));
}

TEST(ReadTribbsSys, ShortFileReadsMissingLinesAsEmpty) {
  FakeMachine m;
  ReadFrom("17\r\nDana Kowalski\r\nSECRET\r\n30");
  EXPECT_EQ(DoorSession.UserName.Trimmed(), "Dana Kowalski");
  EXPECT_EQ(DoorSession.SecurityLevel, 30);
  EXPECT_EQ(DoorSession.SecondsLeft, 0);
  EXPECT_EQ(DoorSession.BaudRate, 0);
  EXPECT_EQ(DoorSession.DteRate, 0);
  EXPECT_EQ(DoorSession.BbsName.str(), std::string(40, ' '));
}

TEST(ReadTribbsSys, MissingFileEndsTheDoorWithMessageAndRecord) {
  FakeMachine m;
  TempDir dir;
  EXPECT_EQ(m.RunUntilExit([] { ReadTribbsSys(); }), std::optional<int>(0));
  EXPECT_EQ(ScreenRow(1), "TRIBBS.SYS not found Error!");
  EXPECT_EQ(DoorSession.ErrorText, "TRIBBS.SYS not found Error!");
  EXPECT_EQ(dir.Read("DEBUG.MUL"), "TRIBBS.SYS not found Error! Date >12-21-1995 10:39:05\r\n");
  EXPECT_FALSE(dir.Exists("TRIBBS.SYS"));
  // The message stays on the local screen; nothing goes down the caller's line.
  EXPECT_EQ(m.line.sent, "");
}

}  // namespace
}  // namespace door
