/*
 * Checks the BBSDEV.DRP reader from raw bytes up to the filled session. The first tests need no
 * machine: they feed built or fixture text to the parser and compare fields, the problem record
 * and the notice, then try the time limit and the line name by themselves. The later ones write a
 * file into a temporary directory, point BBSDEV_DRP at it, run the full read against a fake
 * machine and look at DoorSession, the stored line and the debug log. That read leaves its line
 * and character set behind in the platform layer, so the fixture's teardown clears them between
 * tests.
 */
#include "door/session/bbsdev_drp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "door/platform/charset_line.h"
#include "door/platform/line_name.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/drop_fixtures.h"
#include "testing/environment.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

using testing::DropFixture;
using testing::EnvironmentGuard;
using testing::FakeMachine;
using testing::ScreenRow;
using testing::TempDir;
using Kind = platform::LineName::Kind;

// The socket example, one value a line, with some lines replaced.
std::string Drp(const std::map<int, std::string>& replaced = {}, const std::string& end = "\r\n") {
  const std::vector<std::string> plain = {"1.0",
                                          "socket",
                                          "5",
                                          "Example User",
                                          "550e8400-e29b-41d4-a716-446655440000",
                                          "80",
                                          "25",
                                          "Y",
                                          "N",
                                          "1.332",
                                          "2026-08-29T20:00:00Z",
                                          "IBM437",
                                          "en-US",
                                          "Synchronet 3.21",
                                          "Example Board",
                                          "Example Sysop",
                                          "90",
                                          "1",
                                          "Y"};
  // The last line gets its end too, so a test can append a twentieth line directly, or cut the
  // last two bytes to lose just the final CR LF.
  return testing::DropFileWith(plain, replaced, end);
}

// The two files differ in nearly every field, so a value stored in the wrong place shows up in at
// least one of them.
TEST(ParseBbsdevDrp, BothFixturesEveryField) {
  struct Case {
    const char* package;
    const char* file;
    BbsdevComm comm;
    const char* comm_type;
    int socket;
    const char* alias;
    const char* user_key;
    uint32_t width;
    uint32_t height;
    const char* cterm;
    std::optional<int64_t> deadline;
    const char* encoding;
    bool utf8;
    const char* language;
    const char* software;
    const char* board_name;
    const char* sysop_alias;
    uint32_t access_level;
    uint32_t node;
    bool local_display;
  };
  const Case cases[] = {
      // CR LF ends; 2026-08-29 20:00:00 UTC.
      {"bbsdev-socket",
       "BBSDEV.DRP",
       BbsdevComm::kSocket,
       "socket",
       5,
       "Example User",
       "550e8400-e29b-41d4-a716-446655440000",
       80,
       25,
       "1.332",
       1788033600,
       "IBM437",
       false,
       "en-US",
       "Synchronet 3.21",
       "Example Board",
       "Example Sysop",
       90,
       1,
       true},
      // LF ends after a byte-order mark; the sysop's level by name.
      {"bbsdev-local",
       "bbsdev.drp",
       BbsdevComm::kLocal,
       "local",
       -1,
       "Sysop \xC3\x9Cnder",
       "sysop-0001",
       132,
       50,
       "",
       std::nullopt,
       "UTF-8",
       true,
       "de-DE",
       "Mystic 1.12",
       "Zindo Demo BBS",
       "Martin Hale",
       255,
       2,
       false},
  };
  // The device, ANSI and RIP values are the same in both files, so they are checked against
  // constants here instead of taking table columns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    const BbsdevDrp drp = ParseBbsdevDrp(DropFixture(c.package, c.file));
    EXPECT_EQ(drp.problem, "");
    EXPECT_EQ(drp.notice, "");
    EXPECT_EQ(drp.comm, c.comm);
    EXPECT_EQ(drp.comm_type, c.comm_type);
    EXPECT_EQ(drp.socket, c.socket);
    EXPECT_EQ(drp.device, "");
    EXPECT_EQ(drp.alias, c.alias);
    EXPECT_EQ(drp.user_key, c.user_key);
    EXPECT_EQ(drp.screen_width, c.width);
    EXPECT_EQ(drp.screen_height, c.height);
    EXPECT_TRUE(drp.ansi);
    EXPECT_FALSE(drp.rip);
    EXPECT_EQ(drp.cterm, c.cterm);
    EXPECT_EQ(drp.deadline, c.deadline);
    EXPECT_EQ(drp.encoding, c.encoding);
    EXPECT_EQ(drp.utf8, c.utf8);
    EXPECT_EQ(drp.language, c.language);
    EXPECT_EQ(drp.software, c.software);
    EXPECT_EQ(drp.board_name, c.board_name);
    EXPECT_EQ(drp.sysop_alias, c.sysop_alias);
    EXPECT_EQ(drp.access_level, c.access_level);
    EXPECT_EQ(drp.node, c.node);
    EXPECT_EQ(drp.local_display, c.local_display);
  }
}

// The parser stops at the first bad line. With one line replaced in a sound file, the record must
// therefore name that line and no other.
TEST(ParseBbsdevDrp, EachMalformedLineIsNamedWithWhatItMustHold) {
  struct Case {
    int line;
    std::string value;
    const char* problem;
  };
  // Rows sit on the edges of each check. 2147483648 still fits the unsigned number that is parsed
  // but is one above INT_MAX, so it is no descriptor. The twenty nines saturate at 4294967295 and
  // then fail the 65535 limit instead of wrapping round to a small width. "80 " fails because 2
  // digits do not cover its 3 characters. A lone "x" needs a further subtag, and 2026 has no 29
  // February.
  const Case cases[] = {
      {1, "2.0", "BBSDEV.DRP line 1: version \"2.0\" is not 1.x"},
      {1, "1", "BBSDEV.DRP line 1: version \"1\" is not 1.x"},
      {1, "1.x", "BBSDEV.DRP line 1: version \"1.x\" is not 1.x"},
      {1, "", "BBSDEV.DRP line 1: version \"\" is not 1.x"},
      {2, "", "BBSDEV.DRP line 2: communications type is empty"},
      {3, "", "BBSDEV.DRP line 3: communications parameters \"\" is not a descriptor 0-2147483647"},
      {3, "-1",
       "BBSDEV.DRP line 3: communications parameters \"-1\" is not a descriptor 0-2147483647"},
      {3, "2147483648",
       "BBSDEV.DRP line 3: communications parameters \"2147483648\" is not a descriptor "
       "0-2147483647"},
      {3, " 5",
       "BBSDEV.DRP line 3: communications parameters \" 5\" is not a descriptor "
       "0-2147483647"},
      {4, "", "BBSDEV.DRP line 4: user alias is empty"},
      {5, "", "BBSDEV.DRP line 5: unique user key is empty"},
      {6, "0", "BBSDEV.DRP line 6: screen width \"0\" is not 1-65535"},
      {6, "65536", "BBSDEV.DRP line 6: screen width \"65536\" is not 1-65535"},
      {6, "99999999999999999999",
       "BBSDEV.DRP line 6: screen width \"99999999999999999999\" is not 1-65535"},
      {6, "80 ", "BBSDEV.DRP line 6: screen width \"80 \" is not 1-65535"},
      {7, "", "BBSDEV.DRP line 7: screen height \"\" is not 1-65535"},
      {8, "y", "BBSDEV.DRP line 8: ANSI \"y\" is not Y or N"},
      {8, "Yes", "BBSDEV.DRP line 8: ANSI \"Yes\" is not Y or N"},
      {9, "", "BBSDEV.DRP line 9: RIP \"\" is not Y or N"},
      {11, "2026-08-29 20:00:00Z",
       "BBSDEV.DRP line 11: logoff deadline \"2026-08-29 20:00:00Z\" is not "
       "YYYY-MM-DDTHH:MM:SSZ or empty"},
      {11, "2026-08-29T20:00:00",
       "BBSDEV.DRP line 11: logoff deadline \"2026-08-29T20:00:00\" is not "
       "YYYY-MM-DDTHH:MM:SSZ or empty"},
      {11, "2026-02-29T20:00:00Z",
       "BBSDEV.DRP line 11: logoff deadline \"2026-02-29T20:00:00Z\" is not "
       "YYYY-MM-DDTHH:MM:SSZ or empty"},
      {11, "2026-13-01T20:00:00Z",
       "BBSDEV.DRP line 11: logoff deadline \"2026-13-01T20:00:00Z\" is not "
       "YYYY-MM-DDTHH:MM:SSZ or empty"},
      {11, "2026-08-29T24:00:00Z",
       "BBSDEV.DRP line 11: logoff deadline \"2026-08-29T24:00:00Z\" is not "
       "YYYY-MM-DDTHH:MM:SSZ or empty"},
      {12, "", "BBSDEV.DRP line 12: encoding \"\" is not a charset name"},
      {12, "UTF 8", "BBSDEV.DRP line 12: encoding \"UTF 8\" is not a charset name"},
      {13, "", "BBSDEV.DRP line 13: language \"\" is not a BCP 47 tag"},
      {13, "e", "BBSDEV.DRP line 13: language \"e\" is not a BCP 47 tag"},
      {13, "en_US", "BBSDEV.DRP line 13: language \"en_US\" is not a BCP 47 tag"},
      {13, "en-", "BBSDEV.DRP line 13: language \"en-\" is not a BCP 47 tag"},
      {13, "x", "BBSDEV.DRP line 13: language \"x\" is not a BCP 47 tag"},
      {13, "1en", "BBSDEV.DRP line 13: language \"1en\" is not a BCP 47 tag"},
      {14, "", "BBSDEV.DRP line 14: BBS software is empty"},
      {15, "", "BBSDEV.DRP line 15: board name is empty"},
      {16, "", "BBSDEV.DRP line 16: sysop alias is empty"},
      {17, "Sysop", "BBSDEV.DRP line 17: access level \"Sysop\" is not a number, sysop or cosysop"},
      {17, "-5", "BBSDEV.DRP line 17: access level \"-5\" is not a number, sysop or cosysop"},
      {18, "one", "BBSDEV.DRP line 18: node number \"one\" is not a number"},
      {18, "", "BBSDEV.DRP line 18: node number \"\" is not a number"},
      {19, "n", "BBSDEV.DRP line 19: show local display \"n\" is not Y or N"},
      // What a record quotes is bounded and holds no control byte.
      {4 + 2, std::string(5000, '7'),
       "BBSDEV.DRP line 6: screen width \"7777777777777777777777777777777777777777...\" is not "
       "1-65535"},
      {8, "\x1b[2J", "BBSDEV.DRP line 8: ANSI \".[2J\" is not Y or N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.value + "\"");
    // The whole text is compared, since this record is what the sysop gets to read. The other
    // fields are left out because those after the bad line still hold their defaults.
    EXPECT_EQ(ParseBbsdevDrp(Drp({{c.line, c.value}})).problem, c.problem);
  }
}

TEST(ParseBbsdevDrp, CommunicationsParametersFollowTheType) {
  struct Case {
    const char* type;
    const char* params;
    const char* problem;
    BbsdevComm comm;
    int socket;
    const char* device;
  };
  // Type names match by exact case. "Socket" with "5" therefore becomes kOther, its parameter is
  // not read as a descriptor, and the socket stays -1. Descriptor 0 is a sound value, which is why
  // -1 and not 0 stands for no socket.
  const Case cases[] = {
      {"socket", "0", "", BbsdevComm::kSocket, 0, ""},
      {"socket", "2147483647", "", BbsdevComm::kSocket, INT_MAX, ""},
      {"serial", "/dev/ttyUSB0", "", BbsdevComm::kSerial, -1, "/dev/ttyUSB0"},
      {"serial", "",
       "BBSDEV.DRP line 3: communications parameters is empty: a serial port needs "
       "its device",
       BbsdevComm::kSerial, -1, ""},
      {"local", "", "", BbsdevComm::kLocal, -1, ""},
      {"local", "0", "BBSDEV.DRP line 3: communications parameters \"0\" is not empty for local",
       BbsdevComm::kLocal, -1, ""},
      {"stdio", "", "", BbsdevComm::kStdio, -1, ""},
      {"stdio", "1", "BBSDEV.DRP line 3: communications parameters \"1\" is not empty for stdio",
       BbsdevComm::kStdio, -1, ""},
      // Types the door cannot open are no malformed line: the open fails.
      {"winserial", "COM1", "", BbsdevComm::kOther, -1, ""},
      {"uart", "3F8", "", BbsdevComm::kOther, -1, ""},
      {"fossil", "", "", BbsdevComm::kOther, -1, ""},
      {"Socket", "5", "", BbsdevComm::kOther, -1, ""},
      {"telepathy", "x", "", BbsdevComm::kOther, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.params);
    const BbsdevDrp drp = ParseBbsdevDrp(Drp({{2, c.type}, {3, c.params}}));
    EXPECT_EQ(drp.problem, c.problem);
    EXPECT_EQ(drp.comm, c.comm);
    EXPECT_EQ(drp.comm_type, c.type);
    EXPECT_EQ(drp.socket, c.socket);
    EXPECT_EQ(drp.device, c.device);
  }
}

// The counterpart of the malformed table: values at or near the limits that must pass. Leading
// zeros as in "0080" are plain digits, the CTerm line is not checked at all, and subtags after the
// first may hold digits, as in sr-Latn-RS-1994.
TEST(ParseBbsdevDrp, ValuesEachLineTakes) {
  struct Case {
    int line;
    const char* value;
  };
  // Every one of these is sound.
  const Case cases[] = {
      {1, "1.0"},
      {1, "1.25"},
      {6, "1"},
      {6, "65535"},
      {6, "0080"},
      {7, "1"},
      {10, ""},
      {10, "\x01x"},
      {11, ""},
      {12, "utf-8"},
      {12, "csUTF8"},
      {12, "cp437"},
      {12, "437"},
      {12, "ibm437"},
      {13, "en"},
      {13, "i-klingon"},
      {13, "x-whatever"},
      {13, "zh-Hant-TW"},
      {13, "sr-Latn-RS-1994"},
      {17, "0"},
      {17, "cosysop"},
      {17, "99999999999"},
      {18, "0"},
      {19, "N"},
  };
  // The notice must be empty as well. A charset name the parser did not recognise would still
  // leave the problem empty, so the problem alone would not show that "437" or "csUTF8" was
  // understood.
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.value + "\"");
    const BbsdevDrp drp = ParseBbsdevDrp(Drp({{c.line, c.value}}));
    EXPECT_EQ(drp.problem, "");
    EXPECT_EQ(drp.notice, "");
  }
  // An access level has no upper limit of its own: 99999999999 is above 4294967295 and is held at
  // that value instead of being refused.
  EXPECT_EQ(ParseBbsdevDrp(Drp({{17, "cosysop"}})).access_level, 254u);
  EXPECT_EQ(ParseBbsdevDrp(Drp({{17, "99999999999"}})).access_level, UINT32_MAX);
  // Charset names are put in lower case before they are compared, so "csUTF8" matches as "csutf8".
  EXPECT_TRUE(ParseBbsdevDrp(Drp({{12, "utf-8"}})).utf8);
  EXPECT_TRUE(ParseBbsdevDrp(Drp({{12, "csUTF8"}})).utf8);
  EXPECT_FALSE(ParseBbsdevDrp(Drp({{12, "cp437"}})).utf8);
  // A deadline on a leap day and one on a leap second.
  EXPECT_EQ(ParseBbsdevDrp(Drp({{11, "2028-02-29T00:00:00Z"}})).deadline,
            std::optional<int64_t>(1835395200));
  // Second 60 is accepted after any minute and simply added: 0 days, 0 hours, 0 minutes and 60
  // seconds give 60, the same number as 00:01:00.
  EXPECT_EQ(ParseBbsdevDrp(Drp({{11, "1970-01-01T00:00:60Z"}})).deadline,
            std::optional<int64_t>(60));
}

TEST(ParseBbsdevDrp, AnEncodingTheDoorDoesNotSpeakIsNotedAndTheLineStaysPlain) {
  const BbsdevDrp drp = ParseBbsdevDrp(Drp({{12, "ISO-8859-1"}}));
  EXPECT_EQ(drp.problem, "");
  EXPECT_EQ(drp.notice,
            "BBSDEV.DRP line 12: encoding \"ISO-8859-1\" is not UTF-8 or IBM437: sending code "
            "page 437");
  EXPECT_FALSE(drp.utf8);
}

TEST(ParseBbsdevDrp, ShortFilesNameTheFirstMissingLine) {
  // No bytes split into no lines at all, which the record words as "no line" because there is no
  // last line number to give.
  EXPECT_EQ(ParseBbsdevDrp("").problem,
            "BBSDEV.DRP line 1: version missing (the file ends after no line)");
  EXPECT_EQ(ParseBbsdevDrp("1.0\r\nlocal\r\n").problem,
            "BBSDEV.DRP line 3: communications parameters missing (the file ends after line 2)");
  // All but the last line: its end is not needed, the line itself is.
  std::string eighteen = Drp();
  eighteen.resize(eighteen.size() - 3);
  eighteen.resize(eighteen.rfind("\r\n") + 2);
  EXPECT_EQ(ParseBbsdevDrp(eighteen).problem,
            "BBSDEV.DRP line 19: show local display missing (the file ends after line 18)");
  std::string no_last_end = Drp();
  no_last_end.resize(no_last_end.size() - 2);
  EXPECT_EQ(ParseBbsdevDrp(no_last_end).problem, "");
}

TEST(ParseBbsdevDrp, LineEndsAndTheByteOrderMark) {
  const std::string cases[] = {
      Drp({}, "\r\n"),
      Drp({}, "\n"),
      "\xEF\xBB\xBF" + Drp({}, "\r\n"),
      "\xEF\xBB\xBF" + Drp({}, "\n"),
  };
  for (const std::string& bytes : cases) {
    const BbsdevDrp drp = ParseBbsdevDrp(bytes);
    EXPECT_EQ(drp.problem, "");
    EXPECT_EQ(drp.alias, "Example User");
    EXPECT_TRUE(drp.local_display);
  }
  // A mark anywhere but the file's start is the line's own bytes.
  EXPECT_EQ(ParseBbsdevDrp(Drp({{2, "\xEF\xBB\xBFsocket"}})).comm, BbsdevComm::kOther);
}

TEST(ParseBbsdevDrp, ALaterMinorVersionAppendsLinesThatAreIgnored) {
  const BbsdevDrp drp = ParseBbsdevDrp(Drp({{1, "1.1"}}) + "a twentieth line\r\n" +
                                       std::string(100000, 'x') + "\r\n");
  EXPECT_EQ(drp.problem, "");
  EXPECT_EQ(drp.node, 1u);
  EXPECT_TRUE(drp.local_display);
  EXPECT_EQ(ParseBbsdevDrp(Drp({{1, "2.0"}}) + "more\r\n").problem,
            "BBSDEV.DRP line 1: version \"2.0\" is not 1.x");
}

TEST(SecondsLeftAt, DeadlineLessNowWithinTheField) {
  struct Case {
    std::optional<int64_t> deadline;
    int64_t now;
    int32_t left;
  };
  // A deadline 4000 seconds back gives 0, not -4000, and one equal to now also gives 0. 1 << 40 is
  // about 1.1 trillion seconds, far above INT32_MAX, so it is held there.
  const Case cases[] = {
      {1000, 400, 600},
      {1000, 1000, 0},
      {1000, 5000, 0},  // past already
      {int64_t{1} << 40, 0, INT32_MAX},
      {std::nullopt, 12345, 86400},  // no limit: a day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecondsLeftAt(c.deadline, c.now), c.left) << c.now;
  }
}

TEST(BbsdevLineName, EachTypeIsTheLineItSays) {
  // One record serves all five types, so values set for an earlier type stay in it. Each result
  // must come from `comm` and the fields that belong to that type: the socket number set below is
  // still there when the serial line is named.
  BbsdevDrp drp;
  drp.comm = BbsdevComm::kLocal;
  EXPECT_EQ(BbsdevLineName(drp).kind, Kind::kNone);

  drp.comm = BbsdevComm::kStdio;
  // The kind comes from the ordinary parse of "stdio", after which the text is replaced, so that
  // messages say the drop file named the line.
  platform::LineName name = BbsdevLineName(drp);
  EXPECT_EQ(name.kind, Kind::kStdio);
  EXPECT_FALSE(name.telnet);
  EXPECT_EQ(name.text, "BBSDEV.DRP stdio");

  drp.comm = BbsdevComm::kSocket;
  // Descriptor 0 must come through as a real socket and not be taken for a missing one.
  drp.socket = 0;
  name = BbsdevLineName(drp);
  EXPECT_EQ(name.kind, Kind::kDescriptor);
  EXPECT_EQ(name.fd, 0);
  EXPECT_TRUE(name.telnet);
  EXPECT_TRUE(name.socket_only);
  EXPECT_EQ(name.text, "BBSDEV.DRP socket 0");

  drp.comm = BbsdevComm::kSerial;
  drp.device = "stdio";  // a device's path, however it reads
  name = BbsdevLineName(drp);
  EXPECT_EQ(name.kind, Kind::kDevice);
  EXPECT_EQ(name.path, "stdio");
  EXPECT_FALSE(name.telnet);
  EXPECT_EQ(name.text, "BBSDEV.DRP serial stdio");

  drp.comm = BbsdevComm::kOther;
  // Set by hand because no parse has run here; the problem text quotes it.
  drp.comm_type = "winserial";
  name = BbsdevLineName(drp);
  EXPECT_EQ(name.kind, Kind::kBad);
  EXPECT_EQ(name.problem,
            "BBSDEV.DRP: communications type \"winserial\" is none of local, stdio, socket, "
            "serial");
}

class ReadBbsdevDrpTest : public ::testing::Test {
 protected:
  // ReadBbsdevDrp stores the line and the character set outside the session. Without this reset, a
  // later test that expects no line to be given would find the one from the test before it.
  void TearDown() override {
    platform::SetBbsdevLine(std::nullopt);
    platform::SetUtf8Caller(false);
  }
  // Keeps a DOOR_CHARSET set in the environment of whoever runs the tests from reaching them. The
  // fixture is built anew for each test, so this holds for each.
  EnvironmentGuard charset_{"DOOR_CHARSET", nullptr};
};

// The caller's fields a BBSDEV.DRP fills, trimmed; the graphics are ANSI.
struct Session {
  const char* name;  // user name and real name alike
  const char* bbs;
  const char* sysop;
  int16_t columns;
  int16_t lines;
  int16_t security;
  int16_t node;
  int32_t seconds_left;
  int32_t speed;  // connect speed and locked speed alike
  int16_t port;
};

void ExpectSession(const Session& want) {
  const DoorSessionRecord& s = DoorSession;
  EXPECT_EQ(s.UserName.Trimmed(), want.name);
  EXPECT_EQ(s.RealName.Trimmed(), want.name);
  EXPECT_EQ(s.BbsName.Trimmed(), want.bbs);
  EXPECT_EQ(s.SysopName.Trimmed(), want.sysop);
  EXPECT_EQ(s.Luseransi, -1);
  EXPECT_EQ(s.ScreenColumns, want.columns);
  EXPECT_EQ(s.ScreenLines, want.lines);
  EXPECT_EQ(s.SecurityLevel, want.security);
  EXPECT_EQ(s.NodeNumber, want.node);
  EXPECT_EQ(s.SecondsLeft, want.seconds_left);
  EXPECT_EQ(s.BaudRate, want.speed);
  EXPECT_EQ(s.DteRate, want.speed);
  EXPECT_EQ(s.DropPort, want.port);
}

// Kept outside the test so that the lambda, which captures nothing, can count in it. The test sets
// it to 0 before it installs the lambda.
int lines_named = 0;

TEST_F(ReadBbsdevDrpTest, TheSocketExampleFillsTheSessionAndNamesTheLine) {
  FakeMachine m;
  lines_named = 0;
  platform::InstallLineNamed([] { ++lines_named; });
  m.clock.unix_seconds = 1788033600 - 5400;  // an hour and a half before the deadline
  TempDir dir;
  dir.Write("BBSDEV.DRP", DropFixture("bbsdev-socket", "BBSDEV.DRP"));
  // The path is in lower case while the file was written in capitals, so this also shows that a
  // path given in the variable is found whatever its case.
  EnvironmentGuard path("BBSDEV_DRP", (dir.path() + "/bbsdev.drp").c_str());
  // Nothing else in the session is the file's to say.
  DoorSession.Uploads = 7;
  ReadBbsdevDrp();
  ExpectSession({"Example User", "Example Board", "Example Sysop", 80, 25, 90, 1, 5400, 115200, 1});
  // The session's names are of fixed width, filled with spaces: 12 letters and 18 spaces make 30
  // for the user name, 12 and 28 make 40 for the real name.
  EXPECT_EQ(DoorSession.UserName.str(), "Example User" + std::string(18, ' '));
  EXPECT_EQ(DoorSession.RealName.str(), "Example User" + std::string(28, ' '));
  EXPECT_EQ(DoorSession.Uploads, 7);
  const std::optional<platform::LineName> line = platform::GivenBbsdevLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->kind, Kind::kDescriptor);
  EXPECT_EQ(line->fd, 5);
  EXPECT_TRUE(line->telnet);
  EXPECT_TRUE(line->socket_only);
  EXPECT_FALSE(platform::Utf8CallerWanted());
  // The log file is created by a record, and this file is sound and gives no notice, so there must
  // be none.
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
  // The machine hears of it once the line is named, to look at the
  // sysop's terminal again.
  EXPECT_EQ(lines_named, 1);
}

TEST_F(ReadBbsdevDrpTest, TheLocalOneIsTheSysopWithoutALimitAndAUtf8Terminal) {
  FakeMachine m;
  TempDir dir;
  // Unset, BBSDEV.DRP in the current directory in any case.
  dir.Write("bbsdev.drp", DropFixture("bbsdev-local", "bbsdev.drp"));
  // With the variable unset the reader falls back to the bare name BBSDEV.DRP, which works here
  // because the temporary directory is the current one.
  EnvironmentGuard path("BBSDEV_DRP", nullptr);
  ReadBbsdevDrp();
  // U with diaeresis is 9A in code page 437.
  ExpectSession({"Sysop \x9Ander", "Zindo Demo BBS", "Martin Hale", 132, 50, 255, 2, 86400, 0, 0});
  // A local caller still gives a line name, of kind kNone. That differs from an empty result,
  // which is what a refused file leaves.
  const std::optional<platform::LineName> line = platform::GivenBbsdevLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->kind, Kind::kNone);
  EXPECT_TRUE(platform::Utf8CallerWanted());
}

TEST_F(ReadBbsdevDrpTest, NamesAreCodePage437AndFieldsSaturate) {
  struct Case {
    std::string alias;
    const char* user_name;  // trimmed
  };
  // A character without a glyph gives one '?' for its three bytes, since nothing is added while
  // the decoder still holds an unfinished sequence. A sequence cut off by the end of the name gets
  // its '?' after the loop. "a\xFF" and "b" are separate literals because a hex escape would take
  // the b as another digit. The 50 letters are cut to the 30 the user name holds.
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\x82"},                // e acute
      {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},  // box corners
      {"\xE6\x97\xA5 x", "? x"},                 // no glyph on the PC
      {"a\xFF"
       "b",
       "a?b"},              // no UTF-8
      {"end\xC3", "end?"},  // a character cut short
      {std::string(50, 'N'), "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_name);
    FakeMachine m;
    TempDir dir;
    // The numbers pass the parser, which keeps 32 bits, and are limited only on the way into the
    // session: 65535 columns, node 70000 and level 99999999 each become 32767. The deadline in the
    // year 9999 lies more than INT32_MAX seconds ahead.
    dir.Write("BBSDEV.DRP", Drp({{4, c.alias},
                                 {17, "99999999"},
                                 {18, "70000"},
                                 {11, "9999-12-31T23:59:59Z"},
                                 {6, "65535"}}));
    EnvironmentGuard path("BBSDEV_DRP", "BBSDEV.DRP");
    ReadBbsdevDrp();
    EXPECT_EQ(DoorSession.UserName.Trimmed(), c.user_name);
    EXPECT_EQ(DoorSession.SecurityLevel, 32767);
    EXPECT_EQ(DoorSession.NodeNumber, 32767);
    EXPECT_EQ(DoorSession.ScreenColumns, 32767);
    EXPECT_EQ(DoorSession.SecondsLeft, INT32_MAX);
  }
}

TEST_F(ReadBbsdevDrpTest, ADeadlinePassedLeavesNoTime) {
  FakeMachine m;
  // One second past the deadline. A plain subtraction would give -1; the session must get 0, and
  // the read still returns normally instead of ending the door.
  m.clock.unix_seconds = 1788033600 + 1;
  TempDir dir;
  dir.Write("BBSDEV.DRP", Drp());
  EnvironmentGuard path("BBSDEV_DRP", "BBSDEV.DRP");
  ReadBbsdevDrp();
  EXPECT_EQ(DoorSession.SecondsLeft, 0);
}

TEST_F(ReadBbsdevDrpTest, AnUnknownEncodingIsRecordedAndTheDoorGoesOn) {
  FakeMachine m;
  TempDir dir;
  dir.Write("BBSDEV.DRP", Drp({{12, "KOI8-R"}}));
  EnvironmentGuard path("BBSDEV_DRP", "BBSDEV.DRP");
  ReadBbsdevDrp();
  // Three spaces stand before Date: two are added to the notice by ReadBbsdevDrp and one comes
  // with the date itself. The records of refused files below have just the one.
  EXPECT_EQ(dir.Read("DEBUG.MUL"),
            "BBSDEV.DRP line 12: encoding \"KOI8-R\" is not UTF-8 or IBM437: sending code page "
            "437   Date >12-21-1995 10:39:05\r\n");
  EXPECT_FALSE(platform::Utf8CallerWanted());
  EXPECT_TRUE(platform::GivenBbsdevLine());
}

// A refusal does not return to its caller, so the read has to run where the fake machine can catch
// the exit.
TEST_F(ReadBbsdevDrpTest, AMalformedOrMissingFileEndsTheDoorWithItsRecord) {
  struct Case {
    const char* what;
    std::optional<std::string> contents;  // none: no file
    const char* path;
    const char* record;
  };
  // An empty file and a missing one give the same record, because the reader sees no lines in
  // either case. The path shown has its control bytes replaced by '.', like the values quoted from
  // a file.
  const Case cases[] = {
      {"malformed", Drp({{6, "0"}}), "BBSDEV.DRP",
       "BBSDEV.DRP line 6: screen width \"0\" is not 1-65535"},
      {"short", std::string("1.0\r\nsocket\r\n5\r\n"), "BBSDEV.DRP",
       "BBSDEV.DRP line 4: user alias missing (the file ends after line 3)"},
      {"empty", std::string(), "BBSDEV.DRP", "BBSDEV.DRP not found Error! BBSDEV.DRP"},
      {"missing", std::nullopt, "/nowhere/BBSDEV.DRP",
       "BBSDEV.DRP not found Error! /nowhere/BBSDEV.DRP"},
      {"missing, a path with a control byte", std::nullopt, "/nowhere/\x1b[2J",
       "BBSDEV.DRP not found Error! /nowhere/.[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMachine m;
    // The sysop's terminal is taken back to show why: no line opens.
    static int taken_back;
    // The counter is static so that the lambda can reach it without a capture, and a static keeps
    // its value from one case to the next, hence the reset.
    taken_back = 0;
    platform::InstallNoLineOpened([] { ++taken_back; });
    TempDir dir;
    if (c.contents) dir.Write("BBSDEV.DRP", *c.contents);
    dir.Write("DOOR.SYS", "COM1:\r\n38400\r\n");  // another drop file is not this one
    EnvironmentGuard path("BBSDEV_DRP", c.path);
    // The door ends with exit code 0 even though the file was refused.
    EXPECT_EQ(m.RunUntilExit([] { ReadBbsdevDrp(); }), std::optional<int>(0));
    EXPECT_EQ(ScreenRow(1), c.record);
    EXPECT_EQ(dir.Read("DEBUG.MUL"), std::string(c.record) + " Date >12-21-1995 10:39:05\r\n");
    // The caller is sent nothing: the message goes to the sysop's screen and the log, since no
    // line has been opened yet.
    EXPECT_EQ(m.line.sent, "");
    // The refusal comes before the line is stored. This also relies on the teardown having cleared
    // the line that an earlier test named.
    EXPECT_FALSE(platform::GivenBbsdevLine());
    EXPECT_EQ(taken_back, 1);
  }
}

TEST(BbsdevDrpGiven, OnlyANonEmptyPath) {
  {
    // Each guard has a block of its own, so its setting ends before the next one is made.
    EnvironmentGuard path("BBSDEV_DRP", nullptr);
    EXPECT_FALSE(BbsdevDrpGiven());
  }
  {
    // An empty value counts as unset, in line with BbsdevPath, which then uses the default name.
    EnvironmentGuard path("BBSDEV_DRP", "");
    EXPECT_FALSE(BbsdevDrpGiven());
  }
  // Just the variable is looked at, so the answer is true although no such file was written.
  EnvironmentGuard path("BBSDEV_DRP", "/bbs/node1/BBSDEV.DRP");
  EXPECT_TRUE(BbsdevDrpGiven());
}

}  // namespace
}  // namespace door
