/*
 * Checks how ReadDorInfo turns the lines of a drop file into the global DoorSession, first with
 * whole files as BBS packages write them, then a line or two at a time. The narrower tests build
 * their input with DorInfo, which swaps lines of a plain file, and most hand it to ReadFrom, which
 * stores it as DORINFO1.DEF and reads it as node 1. The results can be checked after the directory
 * is gone because they sit in DoorSession. A FakeMachine is set up before each read, and the last
 * test uses it to catch the door's exit.
 */
#include "door/session/dorinfo.h"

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

// One package's file and the session values expected from it. The time is in seconds although the
// file counts minutes, so 2640 stands for 44 minutes.
struct DorInfoCase {
  const char* package;
  const char* file;  // as the package names it
  const char* bbs_name;
  const char* sysop_name;
  int16_t port;
  int32_t baud_rate;
  const char* user_name;
  int16_t ansi;
  int16_t security;
  int32_t seconds_left;
};

TEST(ReadDorInfo, WhatRealPackagesWrite) {
  const DorInfoCase cases[] = {
      // an alias: the last-name lines are empty
      {"wwiv-linux-remote", "dorinfo1.def", "The Rusty Modem BBS", "Darkstar", 1, 38400,
       "NIGHT OWL", -1, 30, 2640},
      {"maximus-remote", "Dorinfo1.Def", "The Rusty Modem BBS", "Martin Hale", 1, 38400,
       "DANA KOWALSKI", -1, 30, 2700},
      {"mystic-local", "DORINFO1.DEF", "The Rusty Modem BBS", "Martin Hale", 0, 38400, "Darkstar",
       -1, 255, 7200},
      {"telegard-remote", "dorinfo1.def", "The Rusty Modem BBS", "Martin Hale", 1, 19200,
       "Night Owl", -1, 50, 2700},
  };
  for (const DorInfoCase& c : cases) {
    SCOPED_TRACE(c.package);
    FakeMachine m;
    TempDir dir;
    // Stored under the package's own spelling: a name like Dorinfo1.Def is found for node 1 only
    // because the lookup ignores case.
    dir.Write(c.file, DropFixture(c.package, c.file));
    // Fields DORINFO does not give must keep what they held.
    DoorSession.DteRate = 57600;
    DoorSession.RealName = "Kept";
    DoorSession.NodeNumber = 3;
    int16_t node = 1;
    ReadDorInfo(node);
    const DoorSessionRecord& s = DoorSession;
    // Text fields are padded with blanks to a fixed width, so they are compared trimmed here;
    // NamesJoinFirstAndLast checks the padding itself.
    EXPECT_EQ(s.BbsName.Trimmed(), c.bbs_name);
    EXPECT_EQ(s.SysopName.Trimmed(), c.sysop_name);
    EXPECT_EQ(s.DropPort, c.port);
    EXPECT_EQ(s.BaudRate, c.baud_rate);
    EXPECT_EQ(s.UserName.Trimmed(), c.user_name);
    EXPECT_EQ(s.Luseransi, c.ansi);
    EXPECT_EQ(s.SecurityLevel, c.security);
    EXPECT_EQ(s.SecondsLeft, c.seconds_left);
    EXPECT_EQ(s.DteRate, 57600);
    EXPECT_EQ(s.RealName.Trimmed(), "Kept");
    EXPECT_EQ(s.NodeNumber, 3);
    // The node is passed by non-const reference, so the compiler would not stop the reader from
    // changing it.
    EXPECT_EQ(node, 1);
  }
}

// A DORINFOn.DEF of 12 lines: a plain remote call with some lines replaced.
std::string DorInfo(const std::map<int, std::string>& replaced = {}) {
  // The keys of `replaced` count lines from 1 while this array counts from 0: key 11 replaces
  // "30", the security level, and key 12 replaces "45", the minutes.
  const char* const plain[12] = {"The Rusty Modem BBS", "Martin", "Hale", "COM1",
                                 "2400 BAUD,N,8,1",     "0",      "Dana", "Kowalski",
                                 "Portland, OR",        "1",      "30",   "45"};
  return testing::DropFileWith({std::begin(plain), std::end(plain)}, replaced, "\r\n");
}

// The directory has to exist until ReadDorInfo returns, since the file is looked up in the current
// directory.
void ReadFrom(const std::string& bytes) {
  TempDir dir;
  dir.Write("DORINFO1.DEF", bytes);
  int16_t node = 1;
  ReadDorInfo(node);
}

TEST(ReadDorInfo, FileNamedAfterTheNode) {
  EXPECT_EQ(DorInfoName(1), "DORINFO1.DEF");
  EXPECT_EQ(DorInfoName(12), "DORINFO12.DEF");
  FakeMachine m;
  TempDir dir;
  dir.Write("dorinfo12.def", DorInfo({{11, "77"}}));
  dir.Write("DORINFO1.DEF", DorInfo({{11, "11"}}));
  int16_t node = 12;
  ReadDorInfo(node);
  EXPECT_EQ(DoorSession.SecurityLevel, 77);
}

TEST(ReadDorInfo, NamesJoinFirstAndLast) {
  FakeMachine m;
  ReadFrom(DorInfo({{2, "Martin"}, {3, "Hale"}, {7, "Dana"}, {8, "Kowalski"}}));
  // Compared untrimmed to pin the field widths: 11 characters and 29 blanks fill 40 for the sysop,
  // 13 and 17 fill 30 for the caller. One blank joins the two names.
  EXPECT_EQ(DoorSession.SysopName.str(), "Martin Hale" + std::string(29, ' '));
  EXPECT_EQ(DoorSession.UserName.str(), "Dana Kowalski" + std::string(17, ' '));
}

TEST(ReadDorInfo, PortFromTheFourthCharacter) {
  // Everything from the fourth character on is read as a leading number, so "COM10" gives 10, not
  // 1, and the colon of "COM2:" ends the number. With nothing or a letter there, the port is 0.
  const std::pair<const char*, int16_t> cases[] = {
      {"COM1", 1}, {"COM2:", 2}, {"COM0", 0}, {"COM10", 10}, {"COM", 0}, {"", 0}, {"COMX", 0}};
  for (const auto& [line, port] : cases) {
    FakeMachine m;
    ReadFrom(DorInfo({{4, line}}));
    EXPECT_EQ(DoorSession.DropPort, port) << '"' << line << '"';
  }
}

TEST(ReadDorInfo, SpeedIsTheTextBeforeTheFirstBlank) {
  // Text that does not start with a number gives 0, even when one follows, as in "BAUD 2400". A
  // speed too large for the 32-bit field is clamped to its maximum instead of wrapping.
  const std::pair<const char*, int32_t> cases[] = {
      {"2400 BAUD,N,8,1", 2400},
      {"38400", 38400},  // no blank: the whole line is the speed
      {"14400BPS", 14400},
      {" 9600 BAUD", 9600},  // a blank in front is passed over first
      {"0 BAUD,N,8,1", 0},   // the sysop at the keyboard
      {"", 0},
      {"BAUD 2400", 0},
      {"99999999999 BAUD", 2147483647},
  };
  for (const auto& [line, speed] : cases) {
    FakeMachine m;
    ReadFrom(DorInfo({{5, line}}));
    EXPECT_EQ(DoorSession.BaudRate, speed) << '"' << line << '"';
  }
}

TEST(ReadDorInfo, AnyGraphicsNumberButZeroIsAnsi) {
  // The flag holds -1 or 0, not the number from the file, so "2" gives -1 as well. Text without a
  // leading number reads as 0 and so means no ANSI.
  const std::pair<const char*, int16_t> cases[] = {{"0", 0},  {"1", -1}, {"2", -1}, {"-1", -1},
                                                   {" 0", 0}, {"N", 0},  {"", 0}};
  for (const auto& [line, flag] : cases) {
    FakeMachine m;
    ReadFrom(DorInfo({{10, line}}));
    EXPECT_EQ(DoorSession.Luseransi, flag) << '"' << line << '"';
  }
}

TEST(ReadDorInfo, MinutesLeftBecomeSeconds) {
  // The fraction has to survive until after the multiplication: 1.5 minutes give 90 seconds, where
  // a value rounded first would give a multiple of 60. 99999999 minutes would be 5999999940
  // seconds, past the 32-bit range, so both extremes clamp.
  const std::pair<const char*, int32_t> cases[] = {{"45", 2700},
                                                   {"0", 0},
                                                   {"1.5", 90},
                                                   {"99999999", 2147483647},
                                                   {"-99999999", -2147483647 - 1}};
  for (const auto& [line, seconds] : cases) {
    FakeMachine m;
    ReadFrom(DorInfo({{12, line}}));
    EXPECT_EQ(DoorSession.SecondsLeft, seconds) << line;
  }
}

TEST(ReadDorInfo, ShortFileReadsMissingLinesAsEmpty) {
  FakeMachine m;
  // Seven lines, the last without a line end. ReadDropFile fills the list up with empty strings,
  // so the caller has no last name, and graphics, security and time read as 0.
  ReadFrom("The Rusty Modem BBS\nMartin\nHale\nCOM2\n19200 BAUD,N,8,1\n0\nDana");
  EXPECT_EQ(DoorSession.BbsName.Trimmed(), "The Rusty Modem BBS");
  EXPECT_EQ(DoorSession.DropPort, 2);
  EXPECT_EQ(DoorSession.BaudRate, 19200);
  EXPECT_EQ(DoorSession.UserName.Trimmed(), "Dana");
  EXPECT_EQ(DoorSession.Luseransi, 0);
  EXPECT_EQ(DoorSession.SecurityLevel, 0);
  EXPECT_EQ(DoorSession.SecondsLeft, 0);
}

TEST(ReadDorInfo, MissingFileEndsTheDoorWithMessageAndRecord) {
  FakeMachine m;
  TempDir dir;
  dir.Write("DORINFO2.DEF", DorInfo());  // another node's file is not this one
  int16_t node = 1;
  // ReadDorInfo does not return here: the missing file leads to the debug-log record, which ends
  // the door, and RunUntilExit hands back the exit code.
  EXPECT_EQ(m.RunUntilExit([&] { ReadDorInfo(node); }), std::optional<int>(0));
  EXPECT_EQ(ScreenRow(1), "DORINFO1.DEF not found Error!");
  EXPECT_EQ(DoorSession.ErrorText, "DORINFO1.DEF not found Error!");
  EXPECT_EQ(dir.Read("DEBUG.MUL"), "DORINFO1.DEF not found Error! Date >12-21-1995 10:39:05\r\n");
  // The message belongs on the local screen only; the caller's line is not open yet, so nothing
  // may be sent to it.
  EXPECT_EQ(m.line.sent, "");
}

}  // namespace
}  // namespace door
