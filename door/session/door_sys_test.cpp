#include "door/session/door_sys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "door/session/door_session.h"
#include "testing/drop_fixtures.h"
#include "testing/fake_machine.h"
#include "testing/permissions_bind.h"

namespace door {
namespace {

using testing::DropFixture;
using testing::FakeMachine;
using testing::ScreenRow;
using testing::TempDir;

// The 29 lines of a plain remote call.
const char* const kPlainCall[29] = {
    "COM1:",
    "38400",
    "8",
    "2",
    "38400",
    "Y",
    "Y",
    "Y",
    "Y",
    "Dana Kowalski",
    "Portland, OR",
    "503-555-0142",
    "503-555-0142",
    "SECRET",
    "30",
    "14",
    "01/01/90",
    "2700",
    "45",
    "GR",
    "24",
    "N",
    "1,2,3",
    "1",
    "01/01/99",
    "7",
    "X",
    "12",
    "87",
};

// A DOOR.SYS of the plain call with some lines replaced, each line ended
// by `end`.
std::string DoorSys(const std::map<int, std::string>& replaced = {},
                    const std::string& end = "\r\n") {
  return testing::DropFileWith({std::begin(kPlainCall), std::end(kPlainCall)}, replaced, end);
}

// Reads `bytes` as DOOR.SYS in a fresh node directory.
void ReadFrom(const std::string& bytes) {
  TempDir dir;
  dir.Write("DOOR.SYS", bytes);
  ReadDoorSys();
}

// The fields DOOR.SYS fills, in one line, so that two readings compare at
// a glance in a failure message.
std::string Fields() {
  const DoorSessionRecord& s = DoorSession;
  return "DropPort=" + std::to_string(s.DropPort) + " BaudRate=" + std::to_string(s.BaudRate) +
         " NodeNumber=" + std::to_string(s.NodeNumber) + " DteRate=" + std::to_string(s.DteRate) +
         " UserName=[" + s.UserName.str() + "] RealName=[" + s.RealName.str() +
         "] SecurityLevel=" + std::to_string(s.SecurityLevel) +
         " SecondsLeft=" + std::to_string(s.SecondsLeft) +
         " Luseransi=" + std::to_string(s.Luseransi) +
         " ScreenLines=" + std::to_string(s.ScreenLines) + " Uploads=" + std::to_string(s.Uploads) +
         " Downloads=" + std::to_string(s.Downloads);
}

struct PackageCase {
  const char* package;
  const char* file;  // as the package names it
  int16_t drop_port;
  int32_t baud_rate;
  int16_t node_number;
  int32_t dte_rate;
  const char* user_name;
  int16_t security_level;
  int32_t seconds_left;
  int16_t luseransi;
  int16_t screen_lines;
  int16_t uploads;
  int16_t downloads;
};

TEST(ReadDoorSys, WhatRealPackagesWrite) {
  const PackageCase cases[] = {
      // LF-only ends, "COM1" without a colon, a lower-case name
      {"wwiv-linux-remote", "door.sys", 1, 38400, 2, 38400, "Dana Kowalski", 30, 2640, -1, 24, 12,
       87},
      // "Door.Sys", line 5 the letter N: no locked speed
      {"maximus-remote", "Door.Sys", 1, 38400, 2, 0, "Dana Kowalski", 30, 2700, -1, 24, 0, 0},
      // the sysop at the console: COM0: with a speed, empty lines
      {"mystic-local", "DOOR.SYS", 0, 38400, 1, 38400, "Martin Hale", 255, 7200, -1, 25, 310, 22},
      // blanks before the numbers, line 5 " N"
      {"telegard-remote", "door.sys", 1, 19200, 1, 0, "NIGHT OWL", 50, 2700, -1, 24, 12, 87},
  };
  for (const PackageCase& c : cases) {
    SCOPED_TRACE(c.package);
    FakeMachine m;
    TempDir dir;
    dir.Write(c.file, DropFixture(c.package, c.file));
    ReadDoorSys();
    const DoorSessionRecord& s = DoorSession;
    EXPECT_EQ(s.DropPort, c.drop_port);
    EXPECT_EQ(s.BaudRate, c.baud_rate);
    EXPECT_EQ(s.NodeNumber, c.node_number);
    EXPECT_EQ(s.DteRate, c.dte_rate);
    EXPECT_EQ(s.UserName.Trimmed(), c.user_name);
    EXPECT_EQ(s.RealName.Trimmed(), c.user_name);
    EXPECT_EQ(s.SecurityLevel, c.security_level);
    EXPECT_EQ(s.SecondsLeft, c.seconds_left);
    EXPECT_EQ(s.Luseransi, c.luseransi);
    EXPECT_EQ(s.ScreenLines, c.screen_lines);
    EXPECT_EQ(s.Uploads, c.uploads);
    EXPECT_EQ(s.Downloads, c.downloads);
    // Fields DOOR.SYS does not give keep their start values.
    EXPECT_EQ(s.UserAge, 0);
    EXPECT_EQ(s.UserSex, 0);
    EXPECT_EQ(s.ScreenColumns, 0);
    EXPECT_EQ(s.BbsName, FixedText<40>());
    EXPECT_EQ(s.SysopName, FixedText<40>());
    // The file is only read.
    EXPECT_EQ(dir.Read(c.file), DropFixture(c.package, c.file));
  }
}

// What every missing DOOR.SYS must leave: the message on the sysop's
// screen, one log record, exit code 0 and nothing for the caller.
void ExpectNotFoundEnd(FakeMachine& m, const TempDir& dir) {
  EXPECT_EQ(m.RunUntilExit([] { ReadDoorSys(); }), std::optional<int>(0));
  EXPECT_EQ(ScreenRow(1), "DOOR.SYS not found Error!");
  EXPECT_EQ(m.screen().Row(), 2);
  EXPECT_EQ(DoorSession.ErrorText, "DOOR.SYS not found Error!");
  EXPECT_EQ(dir.Read("DEBUG.MUL"), "DOOR.SYS not found Error! Date >12-21-1995 10:39:05\r\n");
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(m.console.written, "");
}

TEST(ReadDoorSys, MissingFileEndsTheDoorWithMessageAndRecord) {
  FakeMachine m;
  TempDir dir;
  ExpectNotFoundEnd(m, dir);
}

TEST(ReadDoorSys, EmptyFileIsDeletedAndHandledAsMissing) {
  FakeMachine m;
  TempDir dir;
  dir.Write("door.sys", "");
  ExpectNotFoundEnd(m, dir);
  EXPECT_FALSE(dir.Exists("door.sys"));
}

TEST(ReadDoorSys, OnlyTheCurrentDirectoryCounts) {
  // Whatever path the configuration gave, DOOR.SYS is read from the node's
  // own directory; one elsewhere, or a directory of that name, is not it.
  FakeMachine m;
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/NODE1");
  dir.Write("NODE1/DOOR.SYS", DoorSys());
  std::filesystem::create_directory(dir.path() + "/Door.Sys");
  ExpectNotFoundEnd(m, dir);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/Door.Sys"));
}

TEST(ReadDoorSys, UnreadableFileEndsTheDoorAsMissing) {
  door::testing::PermissionsBind bind;
  ASSERT_EQ(bind.problem(), "");
  FakeMachine m;
  TempDir dir;
  dir.Write("DOOR.SYS", DoorSys());
  std::filesystem::permissions(dir.path() + "/DOOR.SYS", std::filesystem::perms::none);
  ExpectNotFoundEnd(m, dir);
}

TEST(ReadDoorSys, AnyLineEndGivesTheSameFields) {
  FakeMachine m;
  ReadFrom(DoorSys());
  const std::string expected = Fields();
  ASSERT_EQ(DoorSession.BaudRate, 38400);

  std::string mixed;  // LF, CR LF and CR by turns, as hand-edited files end up
  const char* const ends[] = {"\n", "\r\n", "\r"};
  for (int line = 1; line <= 29; ++line)
    mixed += std::string(kPlainCall[line - 1]) + ends[line % 3];
  std::string unended = DoorSys();
  unended.resize(unended.size() - 2);  // the last line without its end

  const std::pair<const char*, std::string> files[] = {
      {"LF alone", DoorSys({}, "\n")},
      {"CR alone", DoorSys({}, "\r")},
      {"mixed", mixed},
      {"last line unended", unended},
  };
  for (const auto& [what, bytes] : files) {
    FakeMachine fresh;
    ReadFrom(bytes);
    EXPECT_EQ(Fields(), expected) << what;
  }
}

TEST(ReadDoorSys, ShortFileReadsMissingLinesAsEmpty) {
  FakeMachine m;
  ReadFrom("COM2:\r\n0\r\n8\r\n");
  EXPECT_EQ(DoorSession.DropPort, 2);
  EXPECT_EQ(DoorSession.BaudRate, 0);  // a local caller: the board opens no port
  EXPECT_EQ(DoorSession.NodeNumber, 0);
  EXPECT_EQ(DoorSession.DteRate, 0);
  EXPECT_EQ(DoorSession.UserName.str(), std::string(30, ' '));
  EXPECT_EQ(DoorSession.RealName.str(), std::string(40, ' '));
  EXPECT_EQ(DoorSession.SecondsLeft, 0);
  EXPECT_EQ(DoorSession.Luseransi, 0);
  EXPECT_EQ(DoorSession.Downloads, 0);
}

TEST(ReadDoorSys, LinesAfterTheTwentyNinthAreNotLookedAt) {
  FakeMachine m;
  // A thirtieth line that would read as a number, and a megabyte of junk.
  ReadFrom(DoorSys({{29, "5"}}) + "999\r\n" + std::string(1 << 20, '\x01'));
  EXPECT_EQ(DoorSession.Downloads, 5);
}

TEST(ReadDoorSys, HugeNumbersClampIntoTheirFields) {
  FakeMachine m;
  ReadFrom(DoorSys({
      {2, std::string(40, '9')},         // BaudRate, 32-bit
      {4, "-99999"},                     // NodeNumber, 16-bit
      {5, "99999999999"},                // DteRate
      {15, "70000"},                     // SecurityLevel
      {18, "-" + std::string(40, '7')},  // SecondsLeft
      {21, "32768"},                     // ScreenLines
      {28, "32767.5"},                   // Uploads: rounds up past the top
      {29, "-32769"},                    // Downloads
  }));
  EXPECT_EQ(DoorSession.BaudRate, 2147483647);
  EXPECT_EQ(DoorSession.NodeNumber, -32768);
  EXPECT_EQ(DoorSession.DteRate, 2147483647);
  EXPECT_EQ(DoorSession.SecurityLevel, 32767);
  EXPECT_EQ(DoorSession.SecondsLeft, -2147483647 - 1);
  EXPECT_EQ(DoorSession.ScreenLines, 32767);
  EXPECT_EQ(DoorSession.Uploads, 32767);
  EXPECT_EQ(DoorSession.Downloads, -32768);
}

TEST(ReadDoorSys, HugeLinesAreCutNotCarried) {
  FakeMachine m;
  ReadFrom(DoorSys({{10, std::string(1 << 20, 'N')}, {2, std::string(1 << 20, '1')}}));
  EXPECT_EQ(DoorSession.UserName.str(), std::string(30, 'N'));
  EXPECT_EQ(DoorSession.RealName.str(), std::string(40, 'N'));
  EXPECT_EQ(DoorSession.BaudRate, 2147483647);
  EXPECT_EQ(DoorSession.NodeNumber, 2);  // the lines after the long ones are still found
}

TEST(ReadDoorSys, BinaryGarbageGivesBoundedFields) {
  FakeMachine m;
  // NULs, high bytes and control codes where text and numbers should be.
  std::string garbage;
  const std::string nul(1, '\0');
  garbage += nul + "\x01\x02" + "3\xff\n";  // the fourth byte a digit
  garbage += "\x80\x81" + nul + "77\r\n";   // no number at the start
  garbage += std::string("\x1b[2J\x00", 5) + "\r";
  garbage += std::string("\xfe", 1) + "\n";
  for (int line = 5; line <= 9; ++line) garbage += std::string("\x00", 1) + "\n";
  garbage += std::string("Na\x00me\xb3", 6) + "\n";
  for (int byte = 0; byte < 256; ++byte) garbage += static_cast<char>(byte);
  ReadFrom(garbage);
  EXPECT_EQ(DoorSession.DropPort, 3);
  EXPECT_EQ(DoorSession.BaudRate, 0);
  EXPECT_EQ(DoorSession.NodeNumber, 0);
  // The name keeps its bytes, NUL included: it is not a C string.
  EXPECT_EQ(DoorSession.UserName.str(), std::string("Na\x00me\xb3", 6) + std::string(24, ' '));
  EXPECT_EQ(DoorSession.Luseransi, 0);
}

TEST(ReadDoorSys, BlanksBeforeNumbersAreSkipped) {
  FakeMachine m;
  ReadFrom(DoorSys({{2, " 19200"},
                    {4, "\t3"},
                    {5, "   57600"},
                    {15, " 100"},
                    {18, "  1800"},
                    {21, " 25"},
                    {28, " 12"},
                    {29, "\t 87"}}));
  EXPECT_EQ(DoorSession.BaudRate, 19200);
  EXPECT_EQ(DoorSession.NodeNumber, 3);
  EXPECT_EQ(DoorSession.DteRate, 57600);
  EXPECT_EQ(DoorSession.SecurityLevel, 100);
  EXPECT_EQ(DoorSession.SecondsLeft, 1800);
  EXPECT_EQ(DoorSession.ScreenLines, 25);
  EXPECT_EQ(DoorSession.Uploads, 12);
  EXPECT_EQ(DoorSession.Downloads, 87);
}

TEST(ReadDoorSys, NumbersRoundToNearestHalvesToEven) {
  const std::pair<const char*, int32_t> cases[] = {
      {"2700.4", 2700}, {"2700.5", 2700}, {"2701.5", 2702}, {"2700.6", 2701}, {"N", 0}};
  for (const auto& [text, seconds] : cases) {
    FakeMachine m;
    ReadFrom(DoorSys({{18, text}}));
    EXPECT_EQ(DoorSession.SecondsLeft, seconds) << text;
  }
}

TEST(ReadDoorSys, PortIsTheFourthCharacter) {
  const std::pair<const char*, int16_t> cases[] = {
      {"COM1:", 1},  {"COM1", 1}, {"COM2:", 2}, {"com3:", 3}, {"COM0:", 0},
      {"COM10:", 1},  // one digit only, as the door always read it
      {"0", 0},      {"", 0},     {"COM", 0},   {"COM:", 0},  {" COM1:", 0},
  };
  for (const auto& [line, port] : cases) {
    FakeMachine m;
    ReadFrom(DoorSys({{1, line}}));
    EXPECT_EQ(DoorSession.DropPort, port) << '"' << line << '"';
  }
}

TEST(ReadDoorSys, LocalCallerOnAPort) {
  FakeMachine m;
  ReadFrom(DoorSys({{1, "COM2:"}, {2, "0"}}));
  EXPECT_EQ(DoorSession.DropPort, 2);
  EXPECT_EQ(DoorSession.BaudRate, 0);
}

TEST(ReadDoorSys, LongNameCutForUserNameWholeForRealName) {
  FakeMachine m;
  const std::string name = "Bartholomew Maximilian Fairweathers";  // 35 characters
  ASSERT_EQ(name.size(), 35u);
  ReadFrom(DoorSys({{10, name}}));
  EXPECT_EQ(DoorSession.UserName.str(), name.substr(0, 30));
  EXPECT_EQ(DoorSession.RealName.str(), name + "     ");
}

TEST(ReadDoorSys, OnlyExactCapitalGrMeansAnsi) {
  const std::pair<const char*, int16_t> cases[] = {
      {"GR", -1}, {"gr", 0}, {"Gr", 0}, {"NG", 0}, {"7E", 0}, {"GR ", 0}, {" GR", 0}, {"", 0},
  };
  for (const auto& [line, flag] : cases) {
    FakeMachine m;
    ReadFrom(DoorSys({{20, line}}));
    EXPECT_EQ(DoorSession.Luseransi, flag) << '"' << line << '"';
  }
}

TEST(ReadDoorSys, NameOfTheFileInAnyCase) {
  for (const char* name : {"DOOR.SYS", "door.sys", "Door.Sys", "dOOR.sYS"}) {
    FakeMachine m;
    TempDir dir;
    dir.Write(name, DoorSys({{4, "7"}}));
    ReadDoorSys();
    EXPECT_EQ(DoorSession.NodeNumber, 7) << name;
  }
}

}  // namespace
}  // namespace door
