/*
 * Checks start-up's separate steps without starting the door: the path from the command tail, the
 * answers to --help and --version, the configuration file and the session settings. Most tests
 * walk a table of cases and name the input when one fails. The settings test works on the global
 * DoorSession, so its inputs are set again for each case.
 */
#include "board/startup.h"

#include <gtest/gtest.h>

#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace board {
namespace {

using door::DoorSession;

TEST(ConfigPathFromTail, SkipsLeadingBlanksAndUpperCasesKeepingTrailingBlanks) {
  // A tail of blanks only gives an empty path, which StartUp refuses just as it does a missing
  // one.
  struct Case {
    const char* tail;
    const char* path;
  } cases[] = {
      {"", ""},
      {"    ", ""},
      {"zindo.cfg", "ZINDO.CFG"},
      {"  /home/bbs/node1/zindo.cfg  ", "/HOME/BBS/NODE1/ZINDO.CFG  "},
      {"c:\\bbs\\\x81"
       "ber.cfg",
       "C:\\BBS\\\x81"
       "BER.CFG"},  // only a-z change case
  };
  for (const auto& c : cases) EXPECT_EQ(ConfigPathFromTail(c.tail), c.path) << c.tail;
}

// Only the option alone answers; anything else is a configuration path for
// the door to try, as before.
TEST(CommandLineAnswer, HelpOrVersionAloneAnswerAnythingElseRunsTheDoor) {
  // The release number is spelled out here and in the ProgramName check below, so a change to
  // kVersion needs both updated.
  EXPECT_EQ(CommandLineAnswer({"--version"}), "zindo 2.00b\n");
  const std::optional<std::string> help = CommandLineAnswer({"--help"});
  ASSERT_TRUE(help.has_value());
  // rfind from position 0 can match only at the very start, so this also proves that the empty
  // first usage line is left out.
  EXPECT_EQ(
      help->rfind("usage: zindo CONFIGPATH   (run in the node directory that holds DOOR.SYS)\n"
                  "       zindo --help       this text; zindo --version: the version\n",
                  0),
      0u)
      << *help;
  const std::string last =
      "  ZINDO_HTML=file       web page of the board, rewritten after each post\n";
  EXPECT_EQ(help->substr(help->size() - last.size()), last) << "no blank line after it";
  // Each misses by one thing: the number of arguments, the case of the letters or the spelling.
  // The option must match exactly and stand alone.
  const std::vector<std::vector<std::string>> runs = {
      {}, {"ZINDO.CFG"}, {"--help", "ZINDO.CFG"}, {"ZINDO.CFG", "--version"}, {"--HELP"}, {"-h"}};
  for (const auto& args : runs) {
    // args[0] does not exist for the empty list, so the message must test for that first.
    EXPECT_EQ(CommandLineAnswer(args), std::nullopt) << (args.empty() ? "" : args[0]);
  }
}

TEST(ReadConfig, TakesPathAndTheNextTwoNumbersWhateverTheLineEnds) {
  door::testing::TempDir dir;
  // Numbers are taken across lines: "  2, 9" after a blank line fills both port and irq.
  // Out-of-range values stop at the int16_t limits; wrapping would turn -70000 into -4464.
  struct Case {
    const char* bytes;
    const char* path;
    int16_t port;
    int16_t irq;
  } cases[] = {
      {"C:\\BBS\\DOOR.SYS\r\n2\r\n5\r\n", "C:\\BBS\\DOOR.SYS", 2, 5},
      {"/bbs/door.sys\n3\n4\n", "/bbs/door.sys", 3, 4},
      {"DOOR.SYS\r1\r7", "DOOR.SYS", 1, 7},
      {"DOOR.SYS\r\n", "DOOR.SYS", 0, 0},          // ends early: the missing values are 0
      {"DOOR.SYS\r\nnone\r\n", "DOOR.SYS", 0, 0},  // holds no number
      {"DOOR.SYS\r\n\r\n  2, 9\r\n", "DOOR.SYS", 2, 9},
      {"DOOR.SYS\r\n99999999999999999999\r\n-70000\r\n", "DOOR.SYS", 32767, -32768},
  };
  for (const auto& c : cases) {
    // Written through dir but read by its bare name, so that name has to resolve inside the
    // temporary directory.
    dir.Write("Z.CFG", c.bytes);
    Config config = ReadConfig("Z.CFG");
    EXPECT_EQ(config.drop_file_path, c.path) << c.bytes;
    EXPECT_EQ(config.com_port, c.port) << c.bytes;
    EXPECT_EQ(config.com_irq, c.irq) << c.bytes;
  }
}

TEST(SetDoorOptions, FollowsTheDropFile) {
  // With baud 0 and dte 19200 the port speed is first 19200, then forced to 0 with LocalOnly -1.
  // Flow control looks at dte alone, so it is still 3.
  struct Case {
    int32_t baud, dte;
    int32_t port_speed;
    int16_t local_only, flow;
  } cases[] = {
      {38400, 38400, 38400, 0, 3},
      {0, 19200, 0, -1, 3},      // the sysop at the console, handshaking set all the same
      {2400, 2400, 2400, 0, 0},  // 2400 itself switches no handshaking on
      {9600, 9600, 9600, 0, 3},
      {38400, 0, 38400, 0, 0},  // no locked speed: open at the caller's speed
  };
  for (const auto& c : cases) {
    // SetDoorOptions sets LocalOnly to -1 and FlowControl to 3 but never back to 0, so the rows
    // expecting 0 after such a case rely on a fresh session.
    door::testing::FakeMachine m;
    DoorSession.BaudRate = c.baud;
    DoorSession.DteRate = c.dte;
    DoorSession.DropPort = 2;
    DoorSession.SecondsLeft = 600;
    DoorSession.Luseransi = -1;
    // Port 4 differs from DropPort 2 so that the ComPort check can tell which of them won.
    SetDoorOptions(Config{"DOOR.SYS", 4, 7});
    EXPECT_EQ(DoorSession.PortSpeed, c.port_speed) << c.baud << "/" << c.dte;
    EXPECT_EQ(DoorSession.LocalOnly, c.local_only) << c.baud << "/" << c.dte;
    EXPECT_EQ(DoorSession.FlowControl, c.flow) << c.baud << "/" << c.dte;
    EXPECT_EQ(DoorSession.ComPort, 2) << "the drop file's port replaces the configuration's";
    EXPECT_EQ(DoorSession.ComIrq, 7);
    EXPECT_EQ(DoorSession.AnsiOn, -1);
    // 36000 plus the 600 seconds left: the expected value assumes a clock standing at 36000.
    EXPECT_EQ(DoorSession.EndTime, 36600);
    EXPECT_EQ(DoorSession.ProgramName, "Zindo v2.00b");
    EXPECT_EQ(DoorSession.DirectVideo, -1);
    EXPECT_EQ(DoorSession.StatusLineOn, -1);
    EXPECT_EQ(DoorSession.DataBits, 8);
  }
}

}  // namespace
}  // namespace board
