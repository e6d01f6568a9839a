/*
 * Checks both ways of reading DOOR32.SYS: ReadDoor32Sys, which fills DoorSession and hands the
 * caller's line to the platform layer, and ReadDoor32Line, which only returns that line. Packages'
 * own files come first, then a table of damaged or unusual ones, then a missing and an empty file.
 * The line handed over is global state that outlives a test, so the fixture clears it on both
 * sides.
 */
#include "door/session/door32_sys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "door/platform/line_name.h"
#include "door/session/door_session.h"
#include "testing/drop_fixtures.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

using testing::DropFixture;
using testing::FakeMachine;
using testing::ScreenRow;
using testing::TempDir;

// Each test starts and ends without a DOOR32.SYS line named.
class Door32SysTest : public ::testing::Test {
 protected:
  // Without this, a line named by an earlier test could pass for one that the code under test had
  // set.
  void SetUp() override { platform::SetDoor32Line(std::nullopt); }
  void TearDown() override { platform::SetDoor32Line(std::nullopt); }
};

// What one package's file must give. The rows are filled by position, so the order of the members
// matters.
struct Door32Case {
  const char* package;
  int32_t comm_type;
  int32_t handle;
  // Follows from the comm type: 0 for a local session, the handle itself for telnet, as 8 in the
  // talisman037 row.
  int16_t port;
  int32_t baud_rate;
  const char* real_name;
  const char* user_name;
  int16_t security;
  // The file counts minutes and the session seconds: 58 minutes are 3480, 90 minutes 5400.
  int32_t seconds_left;
  int16_t node;
};

TEST_F(Door32SysTest, WhatRealPackagesWrite) {
  const Door32Case cases[] = {
      // A local session has no speed, whatever the file says.
      {"mystic107-local", 0, 0, 0, 0, "Martin Hale", "Darkstar", 255, 3480, 1},
      {"talisman037-telnet", 2, 8, 8, 38400, "Dana Kowalski", "Night Owl", 100, 5400, 0},
      {"talisman051-local", 0, 0, 0, 0, "Martin Hale", "Sysop", 100, 5400, 1},
  };
  for (const Door32Case& c : cases) {
    SCOPED_TRACE(c.package);
    FakeMachine m;
    TempDir dir;
    dir.Write("door32.sys", DropFixture(c.package, "door32.sys"));
    // Fields DOOR32.SYS does not give keep what they held.
    DoorSession.DteRate = 57600;
    DoorSession.BbsName = "Kept";
    DoorSession.ScreenLines = 24;
    ReadDoor32Sys();
    const DoorSessionRecord& s = DoorSession;
    EXPECT_EQ(s.DropPort, c.port);
    EXPECT_EQ(s.BaudRate, c.baud_rate);
    // Compared with the padding: the real name fills 40 characters, the alias below only 30.
    EXPECT_EQ(s.RealName.str(),
              c.real_name + std::string(40 - std::string(c.real_name).size(), ' '));
    EXPECT_EQ(s.UserName.str(),
              c.user_name + std::string(30 - std::string(c.user_name).size(), ' '));
    EXPECT_EQ(s.SecurityLevel, c.security);
    EXPECT_EQ(s.SecondsLeft, c.seconds_left);
    // Any emulation from 1 up is stored as -1, unlike CHAIN.TXT, whose flag is kept as written.
    EXPECT_EQ(s.Luseransi, -1);
    EXPECT_EQ(s.NodeNumber, c.node);
    EXPECT_EQ(s.DteRate, 57600);
    EXPECT_EQ(s.BbsName.Trimmed(), "Kept");
    EXPECT_EQ(s.ScreenLines, 24);
    // The line as ReadDoor32Sys passed it on. It is checked for presence first, since reading an
    // empty optional is undefined.
    const std::optional<platform::Door32Line> line = platform::GivenDoor32Line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->comm_type, c.comm_type);
    EXPECT_EQ(line->handle, c.handle);
    // The line alone reads the same.
    platform::SetDoor32Line(std::nullopt);
    // The given line was cleared just above, so the last check of the pass can show that this call
    // returns the line without naming it to the platform.
    const std::optional<platform::Door32Line> alone = ReadDoor32Line();
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->comm_type, c.comm_type);
    EXPECT_EQ(alone->handle, c.handle);
    EXPECT_FALSE(platform::GivenDoor32Line());
  }
}

// A DOOR32.SYS of a telnet caller with some lines replaced, LF ends.
std::string Door32Sys(const std::map<int, std::string>& replaced = {}) {
  // The eleven lines in file order. With nothing replaced they give handle and port 5, 45 minutes
  // as 2700 seconds, and node 3.
  const char* const plain[11] = {"2",         "5",  "38400", "Mystic 1.07", "12", "Dana Kowalski",
                                 "Night Owl", "30", "45",    "1",           "3"};
  return testing::DropFileWith({std::begin(plain), std::end(plain)}, replaced, "\n");
}

// Reads the given bytes as DOOR32.SYS. The directory is gone on return; the session and the named
// line remain for the checks.
void ReadFrom(const std::string& bytes) {
  TempDir dir;
  dir.Write("DOOR32.SYS", bytes);
  ReadDoor32Sys();
}

// Damaged input never ends the door as long as the file has something in it: each field falls back
// to zero, blank or a limit. The comm type alone falls back to -1, because 0 would mean the sysop
// at the keyboard.
TEST_F(Door32SysTest, MalformedFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t comm_type;
    int32_t handle;
    // Kept apart from the handle because the two can differ: serial handle 1234 gives port 1, and
    // a huge handle stops at 2147483647 while the 16-bit port stops at 32767. With an unknown comm
    // type the port is taken from the handle, as for telnet.
    int16_t port;
    int32_t baud_rate;
    const char* user_name;  // trimmed
    int16_t security;
    int32_t seconds_left;
    int16_t ansi;
    int16_t node;
  };
  // Far longer than the 30 characters the alias field holds, so only the first 30 may survive.
  const std::string long_name(5000, 'N');
  // Each row spells out all the fields, so a bad line is also shown to leave its neighbours alone.
  // The last row gives its length, 5, because the zero byte inside would otherwise end the string
  // early.
  const Case cases[] = {
      {"plain", Door32Sys(), 2, 5, 5, 38400, "Night Owl", 30, 2700, -1, 3},
      {"CR LF ends", "2\r\n5\r\n38400\r\nx\r\n1\r\nDana\r\nOwl\r\n30\r\n45\r\n1\r\n3\r\n", 2, 5, 5,
       38400, "Owl", 30, 2700, -1, 3},
      {"CR ends", "2\r5\r38400\rx\r1\rDana\rOwl\r30\r45\r1\r3", 2, 5, 5, 38400, "Owl", 30, 2700, -1,
       3},
      {"short: the rest reads empty", "2\n9\n19200\nx\n1\nDana", 2, 9, 9, 19200, "", 0, 0, 0, 0},
      {"a serial line is COM1 whatever the handle", Door32Sys({{1, "1"}, {2, "1234"}}), 1, 1234, 1,
       38400, "Night Owl", 30, 2700, -1, 3},
      {"comm type garbage is no comm type, not local", Door32Sys({{1, "telnet"}}), -1, 5, 5, 38400,
       "Night Owl", 30, 2700, -1, 3},
      {"an empty comm type too", Door32Sys({{1, ""}}), -1, 5, 5, 38400, "Night Owl", 30, 2700, -1,
       3},
      {"blanks before numbers", Door32Sys({{1, " 2"}, {2, "  7"}, {9, " 10"}}), 2, 7, 7, 38400,
       "Night Owl", 30, 600, -1, 3},
      {"huge numbers saturate",
       Door32Sys({{2, "99999999999"},
                  {3, "99999999999"},
                  {8, "99999"},
                  {9, "99999999999"},
                  {11, "-99999"}}),
       2, 2147483647, 32767, 2147483647, "Night Owl", 32767, 2147483647, -1, -32768},
      {"fractions of minutes", Door32Sys({{9, "1.5"}}), 2, 5, 5, 38400, "Night Owl", 30, 90, -1, 3},
      {"emulation 0 is plain text", Door32Sys({{10, "0"}}), 2, 5, 5, 38400, "Night Owl", 30, 2700,
       0, 3},
      {"emulation 4 is ANSI too", Door32Sys({{10, "4"}}), 2, 5, 5, 38400, "Night Owl", 30, 2700, -1,
       3},
      {"emulation garbage is plain", Door32Sys({{10, "ANSI"}}), 2, 5, 5, 38400, "Night Owl", 30,
       2700, 0, 3},
      {"a long name is cut", Door32Sys({{7, long_name}}), 2, 5, 5, 38400,
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", 30, 2700, -1, 3},
      {"binary garbage", std::string("\x02\x00\xff\n\xfe", 5), -1, 0, 0, 0, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMachine m;
    ReadFrom(c.bytes);
    // Every pass reads a file with content and so names a new line, which replaces the one from
    // the row before.
    const std::optional<platform::Door32Line> line = platform::GivenDoor32Line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->comm_type, c.comm_type);
    EXPECT_EQ(line->handle, c.handle);
    EXPECT_EQ(DoorSession.DropPort, c.port);
    EXPECT_EQ(DoorSession.BaudRate, c.baud_rate);
    EXPECT_EQ(DoorSession.UserName.Trimmed(), c.user_name);
    EXPECT_EQ(DoorSession.SecurityLevel, c.security);
    EXPECT_EQ(DoorSession.SecondsLeft, c.seconds_left);
    EXPECT_EQ(DoorSession.Luseransi, c.ansi);
    EXPECT_EQ(DoorSession.NodeNumber, c.node);
  }
}

TEST_F(Door32SysTest, MissingOrEmptyFileEndsTheDoorWithMessageAndRecord) {
  // The empty string writes an empty file and the null pointer writes none. The casts give both
  // the one type that a braced list in a range for needs.
  for (const char* contents : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    FakeMachine m;
    TempDir dir;
    if (contents) dir.Write("door32.sys", contents);
    dir.Write("DOOR.SYS", "COM1:\r\n38400\r\n");  // another drop file is not this one
    // Both cases end the door with code 0, the same as any other fatal error.
    EXPECT_EQ(m.RunUntilExit([] { ReadDoor32Sys(); }), std::optional<int>(0));
    EXPECT_EQ(ScreenRow(1), "DOOR32.SYS not found Error!");
    // The program name is not set here, so the date follows the text directly.
    EXPECT_EQ(dir.Read("DEBUG.MUL"), "DOOR32.SYS not found Error! Date >12-21-1995 10:39:05\r\n");
    EXPECT_EQ(m.line.sent, "");
    // The door ended while reading the file, before any line could be handed over.
    EXPECT_FALSE(platform::GivenDoor32Line());
    // The line-only reader answers the same situation with an empty result and lets its caller go
    // on.
    EXPECT_FALSE(ReadDoor32Line());
  }
}

}  // namespace
}  // namespace door
