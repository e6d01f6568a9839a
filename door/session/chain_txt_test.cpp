/*
 * Runs ReadChainTxt against files written into a temporary directory and compares the DoorSession
 * fields it fills. One table holds packages' own files with the values they must give; the other
 * tests build a 31-line file in which only the line under test differs from "0". DoorSession is
 * one shared record, so values stay readable after the temporary directory is gone, and a later
 * read overwrites them. The last test covers the path on which no usable file exists and the door
 * ends.
 */
#include "door/session/chain_txt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "door/session/door_session.h"
#include "door/session/door_sys.h"
#include "testing/drop_fixtures.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

using testing::DropFixture;
using testing::FakeMachine;
using testing::ScreenRow;
using testing::TempDir;

// One package's files and what reading them must give. The rows are filled by position, and many
// neighbours are plain integers, so a swapped pair still compiles and shows only as a failed
// check.
struct ChainCase {
  const char* package;
  const char* chain_file;  // as the package names it
  const char* door_sys;    // the same call's DOOR.SYS
  const char* user_name;
  const char* real_name;
  int16_t age;
  // 1 for "M", 2 for "F", 0 for anything else.
  int16_t sex;
  int16_t columns;
  int16_t lines;
  int16_t security;
  int16_t ansi;
  // Whole seconds, after the fraction in the file is dropped.
  int32_t seconds_left;
  int32_t baud_rate;
  int16_t port;
  const char* bbs_name;
  const char* sysop_name;
  int16_t uploads;
  int16_t downloads;
  int32_t dte_rate;
};

TEST(ReadChainTxt, WhatRealPackagesWrite) {
  const ChainCase cases[] = {
      // LF ends but one CR LF line (the speed), 37 lines
      {"wwiv-linux-remote", "chain.txt", "door.sys", "NIGHT OWL", "Dana Kowalski", 54, 2, 80, 24,
       30, 1, 2735, 38400, 1, "The Rusty Modem BBS", "Darkstar", 12, 87, 38400},
      {"maximus-remote", "Chain.Txt", "Door.Sys", "DANA KOWALSKI", "Dana Kowalski", 35, 1, 80, 24,
       30, 1, 2700, 38400, 1, "Maximus-CBCS", "Martin Hale", 2667, 27, 38400},
      // the sysop at the keyboard: speed "KB", and no line 31 at all
      {"mystic-local", "CHAIN.TXT", "DOOR.SYS", "Darkstar", "Martin Hale", 60, 1, 80, 25, 255, 1,
       7200, 0, 1, "The Rusty Modem BBS", "Martin Hale", 310, 22, 0},
      // seconds as "   2700.00", 30 lines
      {"telegard-remote", "chain.txt", "door.sys", "NIGHT OWL", "Dana Kowalski", 54, 2, 80, 24, 50,
       1, 2700, 19200, 1, "The Rusty Modem BBS", "Martin Hale", 12, 87, 0},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.package);
    FakeMachine m;
    TempDir dir;
    // Written in the package's own spelling, such as "Chain.Txt", while the reader asks for
    // "CHAIN.TXT"; the name must be found whatever its case.
    dir.Write(c.chain_file, DropFixture(c.package, c.chain_file));
    ReadChainTxt();
    // A reference, not a copy: ReadDoorSys further down fills the same record, so the checks on s
    // have to come before it.
    const DoorSessionRecord& s = DoorSession;
    // Text fields are padded with blanks to a fixed width, so names are compared trimmed.
    EXPECT_EQ(s.UserName.Trimmed(), c.user_name);
    EXPECT_EQ(s.RealName.Trimmed(), c.real_name);
    EXPECT_EQ(s.UserAge, c.age);
    EXPECT_EQ(s.UserSex, c.sex);
    EXPECT_EQ(s.ScreenColumns, c.columns);
    EXPECT_EQ(s.ScreenLines, c.lines);
    EXPECT_EQ(s.SecurityLevel, c.security);
    EXPECT_EQ(s.Luseransi, c.ansi);
    EXPECT_EQ(s.SecondsLeft, c.seconds_left);
    EXPECT_EQ(s.BaudRate, c.baud_rate);
    EXPECT_EQ(s.DropPort, c.port);
    EXPECT_EQ(s.BbsName.Trimmed(), c.bbs_name);
    EXPECT_EQ(s.SysopName.Trimmed(), c.sysop_name);
    EXPECT_EQ(s.Uploads, c.uploads);
    EXPECT_EQ(s.Downloads, c.downloads);
    EXPECT_EQ(s.DteRate, c.dte_rate);
    EXPECT_EQ(s.NodeNumber, 0);  // CHAIN.TXT does not say

    // Line 9 is the width and line 10 the length: the same call's DOOR.SYS
    // gives that length as its screen lines.
    FakeMachine again;
    // A directory of its own for DOOR.SYS. It is made after dir and so goes away first, at the end
    // of the pass.
    TempDir door_dir;
    door_dir.Write(c.door_sys, DropFixture(c.package, c.door_sys));
    ReadDoorSys();
    EXPECT_EQ(DoorSession.ScreenLines, c.lines);
  }
}

// A CHAIN.TXT of 31 lines, all "0" but those given.
std::string ChainTxt(const std::map<int, std::string>& lines, const std::string& end = "\r\n") {
  std::string file;
  // Counts from 1, as the reader's own line table does, and stops at the last line the door takes.
  // A key outside 1 to 31 would be ignored without a word.
  for (int line = 1; line <= 31; ++line) {
    auto it = lines.find(line);
    file += (it != lines.end() ? it->second : std::string("0")) + end;
  }
  return file;
}

// Reads the given bytes as CHAIN.TXT. The directory goes when this returns; the results stay in
// DoorSession for the caller to check.
void ReadFrom(const std::string& bytes) {
  TempDir dir;
  dir.Write("chain.txt", bytes);
  ReadChainTxt();
}

// The whole line is compared, so "Male" fails although it begins with M, and " M" fails because
// the leading blank is not trimmed.
TEST(ReadChainTxt, SexOnlyFromExactCapitals) {
  const std::pair<const char*, int16_t> cases[] = {{"M", 1},    {"F", 2}, {"m", 0}, {"f", 0},
                                                   {"Male", 0}, {"", 0},  {" M", 0}};
  for (const auto& [line, sex] : cases) {
    FakeMachine m;
    // A value the reader never stores, so an expected 0 proves that the field was written and not
    // just left alone.
    DoorSession.UserSex = 9;
    ReadFrom(ChainTxt({{6, line}}));
    EXPECT_EQ(DoorSession.UserSex, sex) << '"' << line << '"';
  }
}

TEST(ReadChainTxt, AnsiFlagStoredAsWritten) {
  // A file that says 1 for ANSI gives 1, not -1: a door testing the flag
  // for nonzero sees ANSI, one testing for -1 does not.
  const std::pair<const char*, int16_t> cases[] = {{"1", 1}, {"0", 0}, {"-1", -1}, {"2", 2}};
  for (const auto& [line, flag] : cases) {
    FakeMachine m;
    ReadFrom(ChainTxt({{14, line}}));
    EXPECT_EQ(DoorSession.Luseransi, flag) << line;
  }
}

// Rounding goes down and not towards zero: 59.5 gives 59, but -0.5 gives -1. Text with no number
// in front counts as 0.
TEST(ReadChainTxt, SecondsLeftRoundedDown) {
  const std::pair<const char*, int32_t> cases[] = {
      {"2735.99", 2735}, {"    2700.00", 2700}, {"59.5", 59}, {"-0.5", -1}, {"x", 0}};
  for (const auto& [line, seconds] : cases) {
    FakeMachine m;
    ReadFrom(ChainTxt({{16, line}}));
    EXPECT_EQ(DoorSession.SecondsLeft, seconds) << line;
  }
}

TEST(ReadChainTxt, ShortFileReadsMissingLinesAsEmpty) {
  FakeMachine m;
  DoorSession.NodeNumber = 4;  // not CHAIN.TXT's to change
  ReadFrom("7\nNIGHT OWL\rDana Kowalski\r\n\n54");
  EXPECT_EQ(DoorSession.UserName.Trimmed(), "NIGHT OWL");
  EXPECT_EQ(DoorSession.RealName.Trimmed(), "Dana Kowalski");
  EXPECT_EQ(DoorSession.UserAge, 54);
  EXPECT_EQ(DoorSession.UserSex, 0);
  EXPECT_EQ(DoorSession.BaudRate, 0);
  // An empty line still fills the field: forty blanks, not a string of length zero.
  EXPECT_EQ(DoorSession.BbsName.str(), std::string(40, ' '));
  EXPECT_EQ(DoorSession.DteRate, 0);
  EXPECT_EQ(DoorSession.NodeNumber, 4);
}

// Numbers out of range stop at the nearest limit of their field and do not wrap. 32768 is the
// first value too large for 16 bits and gives 32767; the forty nines do the same for the 32-bit
// fields.
TEST(ReadChainTxt, HugeNumbersClamp) {
  FakeMachine m;
  ReadFrom(ChainTxt({{5, "99999"},
                     {11, "-99999"},
                     {16, std::string(40, '9') + ".99"},
                     {20, std::string(40, '9')},
                     {29, "32768"},
                     {31, "-" + std::string(40, '9')}}));
  EXPECT_EQ(DoorSession.UserAge, 32767);
  EXPECT_EQ(DoorSession.SecurityLevel, -32768);
  EXPECT_EQ(DoorSession.SecondsLeft, 2147483647);
  EXPECT_EQ(DoorSession.BaudRate, 2147483647);
  EXPECT_EQ(DoorSession.Downloads, 32767);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the lowest value
  // cannot be written as one negated int literal.
  EXPECT_EQ(DoorSession.DteRate, -2147483647 - 1);
}

TEST(ReadChainTxt, MissingFileEndsTheDoorWithMessageAndRecord) {
  FakeMachine m;
  TempDir dir;
  dir.Write("Chain.Txt", "");  // empty counts as missing, and goes
  // The door ends with code 0 even on this error; an empty optional would mean that ReadChainTxt
  // had returned.
  EXPECT_EQ(m.RunUntilExit([] { ReadChainTxt(); }), std::optional<int>(0));
  EXPECT_EQ(ScreenRow(1), "CHAIN.TXT not found Error!");
  EXPECT_EQ(DoorSession.ErrorText, "CHAIN.TXT not found Error!");
  // No program name stands between the text and the date, because this test sets none.
  EXPECT_EQ(dir.Read("DEBUG.MUL"), "CHAIN.TXT not found Error! Date >12-21-1995 10:39:05\r\n");
  EXPECT_FALSE(dir.Exists("Chain.Txt"));
  EXPECT_EQ(m.line.sent, "");
}

}  // namespace
}  // namespace door
