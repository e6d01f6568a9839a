/*
 * Runs DoorStart against a CountingLine instead of a real port and checks what it leaves behind.
 * The fixture fills DoorSession and the command tail, a test changes the one or two settings it is
 * about, and the results are read back from four places: the line's recorded arguments,
 * DoorSession, the sysop's screen and DEBUG.MUL. Starts that may end the door go through
 * RunUntilExit, which gives the exit code, or nullopt when DoorStart returned. Session, installed
 * line, command tail, environment and idle limit are shared by the whole process, so loops and
 * tests put back what they changed before the next start.
 */
#include "door/output/door_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "door/link/idle_limit.h"
#include "door/platform/line_name.h"
#include "door/platform/machine.h"
#include "door/platform/port_line.h"
#include "door/platform/process.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"
#include "testing/counting_line.h"
#include "testing/environment.h"
#include "testing/fake_machine.h"
#include "testing/globals.h"
#include "testing/pty.h"

namespace door {
namespace {

using testing::CountingLine;
using testing::EnvironmentGuard;

// The expected tail of a DEBUG.MUL record, after the message and two spaces. It joins the
// fixture's ProgramName to a fixed date, so whole-record comparisons hold only while the machine's
// clock gives this very second.
const char kStamp[] = "Zindo v2.00b Date >12-21-1995 10:39:05\r\n";

// A remote caller's session as the board program fills it before the start.
class DoorStartTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so `line` exists when its address is installed, and
  // it takes over from whatever line was installed before. The command tail is an ordinary
  // configuration path without the credit switch, which would end the door before the port is
  // looked at.
  DoorStartTest() {
    platform::SetCommandTail("C:\\ZINDO\\ZINDO.CFG");
    platform::InstallLine(&line);
    DoorSession.ProgramName = "Zindo v2.00b";
    DoorSession.ComPort = 1;
    DoorSession.ComIrq = 4;
    DoorSession.DataBits = 8;
    DoorSession.Parity = 0;
    DoorSession.PortSpeed = 38400;
    DoorSession.BaudRate = 38400;
    DoorSession.FlowControl = 3;
    DoorSession.UseFossil = 0;
    DoorSession.DirectVideo = -1;
  }
  // The tail belongs to the process, not to the fixture: a credit switch left by one test would
  // otherwise still be there for the next.
  ~DoorStartTest() override { platform::SetCommandTail(""); }

  // Declared first, so the machine is built before the directory and the line and is destroyed
  // after both.
  testing::FakeMachine m;
  testing::TempDir dir;
  CountingLine line;
};

TEST_F(DoorStartTest, AcceptedSpeedsOpenThePortAndWatchTheCarrier) {
  for (int32_t speed : {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
    SCOPED_TRACE(speed);
    // State is set to the opposite of what is expected before each start: no open port, local mode
    // on, no carrier watch. Otherwise the second speed would pass on what the first one left.
    DoorSession.PortState = "";
    DoorSession.LocalOnly = -1;
    DoorSession.PortSpeed = speed;
    line.carrier_mode = 0;
    DoorStart();
    EXPECT_EQ(line.opened_speed, speed);
    EXPECT_EQ(DoorSession.PortState, "OPEN");
    EXPECT_EQ(DoorSession.LocalOnly, 0);
    EXPECT_EQ(line.carrier_mode, 1);
  }
  // One check after the loop is enough, because nothing in it removes the record: a complaint
  // about any of the nine speeds would still be there.
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
  EXPECT_EQ(line.sent, "");
}

TEST_F(DoorStartTest, RefusedSpeedsEndTheDoorWithScreenTextAndRecord) {
  // 14400 and 28800 are genuine modem speeds and are refused all the same, so the test is
  // membership of a list, not a range. The negative and the largest 32-bit value show that neither
  // sign nor size slips through.
  for (int32_t speed : {14400, 600, 110, 28800, -38400, 2147483647}) {
    SCOPED_TRACE(speed);
    platform::Screen().Reset();
    // The record is compared whole, so one left by the previous speed must not be there.
    std::remove("DEBUG.MUL");
    DoorSession.PortSpeed = speed;
    // A refused speed still leaves with exit code 0; the failure shows only on the screen and in
    // the record.
    EXPECT_EQ(m.RunUntilExit(DoorStart), 0);
    EXPECT_EQ(testing::ScreenRow(1), "");
    EXPECT_EQ(testing::ScreenRow(2), "Error Initializing Port!");
    EXPECT_EQ(dir.Read("DEBUG.MUL"), std::string("Invalid Baudrate Error!  ") + kStamp);
    EXPECT_EQ(line.opened_port, -1);  // no open was tried
    EXPECT_FALSE(line.closed);        // and none is closed
    EXPECT_EQ(DoorSession.PortState, "");
    EXPECT_EQ(line.sent, "");
  }
}

TEST_F(DoorStartTest, SpeedZeroIsLocalModeWithoutAnyDriverCall) {
  DoorSession.PortSpeed = 0;
  // Starts as 0 so that the -1 below can only come from DoorStart.
  DoorSession.LocalOnly = 0;
  DoorStart();
  EXPECT_EQ(DoorSession.LocalOnly, -1);
  EXPECT_EQ(DoorSession.PortState, "");
  EXPECT_EQ(DoorSession.ComIrq, 4);
  // Shutdown is run too, since it must also leave the line alone when none was opened; the call
  // count below covers both steps.
  EXPECT_EQ(m.RunUntilExit(DoorShutdown), 0);
  EXPECT_EQ(line.calls, 0);
}

// Kept outside the test because CountNoLine takes no arguments and has nowhere else to count.
int no_line_calls = 0;
void CountNoLine() {
  ++no_line_calls;
}

// The machine hears that no line is opened exactly when none is, before the
// session goes on, so the sysop's terminal is free for the sysop's session.
TEST_F(DoorStartTest, TheMachineHearsWhenNoLineIsOpened) {
  // With DOOR_LINE unset, the port number alone decides whether there is a line.
  EnvironmentGuard line_env("DOOR_LINE", nullptr);
  platform::InstallNoLineOpened(&CountNoLine);
  struct Case {
    const char* what;
    int32_t speed;
    int16_t port;
    const char* open_error;
    int calls;
  };
  // Only the first two cases count as having no line. A failed open and a refused speed end the
  // door as errors, so the hook stays silent there although no line is open either.
  for (const Case& c :
       {Case{"the sysop's own session", 0, 1, "", 1},
        Case{"a port that names no line", 38400, 0, "", 1}, Case{"a line opened", 38400, 1, "", 0},
        Case{"a line that fails to open", 38400, 1, "/dev/ttyS0: gone", 0},
        Case{"a refused speed", 14400, 1, "", 0}}) {
    SCOPED_TRACE(c.what);
    std::remove("DEBUG.MUL");
    no_line_calls = 0;
    DoorSession.PortSpeed = c.speed;
    DoorSession.ComPort = c.port;
    line.open_error = c.open_error;
    (void)m.RunUntilExit(DoorStart);
    EXPECT_EQ(no_line_calls, c.calls);
  }
  // The hook is process-wide, so it is taken out again before other tests start the door.
  platform::InstallNoLineOpened(nullptr);
}

// Each value differs from the fixture's (port 2 for 1, IRQ 5 for 4, 7 data bits for 8, and so on),
// so a setting that was fixed or swapped on its way to the line would show. The IRQ goes both
// ways: 5 is handed over and the line's 99 replaces it in the session.
TEST_F(DoorStartTest, OpenPassesTheSessionsSettingsAndTakesTheIrqBack) {
  DoorSession.ComPort = 2;
  DoorSession.ComIrq = 5;
  DoorSession.DataBits = 7;
  DoorSession.Parity = 2;
  DoorSession.PortSpeed = 57600;
  DoorSession.FlowControl = 1;
  DoorStart();
  EXPECT_EQ(line.opened_port, 2);
  EXPECT_EQ(line.irq_given, 5);
  EXPECT_EQ(line.opened_data_bits, 7);
  EXPECT_EQ(line.opened_parity, 2);
  EXPECT_EQ(line.opened_speed, 57600);
  EXPECT_EQ(line.opened_flow, 1);
  EXPECT_EQ(DoorSession.ComIrq, 99);  // the driver's answer
}

TEST_F(DoorStartTest, PortThatCannotOpenIsFatalAndTheRecordNamesTheDevice) {
  line.open_error = "/dev/ttyS0: No such file or directory";
  EXPECT_EQ(m.RunUntilExit(DoorStart), 0);
  EXPECT_EQ(testing::ScreenRow(1), "");
  EXPECT_EQ(testing::ScreenRow(2), "Error Initializing Port!");
  EXPECT_EQ(
      dir.Read("DEBUG.MUL"),
      std::string("Error Initializing Port! /dev/ttyS0: No such file or directory  ") + kStamp);
  // PortState stays empty after a failed open, and the shutdown that follows closes nothing and
  // sends the caller nothing.
  EXPECT_EQ(DoorSession.PortState, "");
  EXPECT_FALSE(line.closed);
  EXPECT_EQ(line.sent, "");
}

TEST_F(DoorStartTest, RealDriverFailureNamesTheDeviceAndTheReason) {
  EnvironmentGuard line_env("DOOR_LINE", nullptr);
  // Points COM1 at a name inside the fresh temporary directory, where no such device exists, so
  // the real open fails on any host.
  EnvironmentGuard com1_env("DOOR_COM1", (dir.path() + "/no-such-tty").c_str());
  std::unique_ptr<platform::CallerLine> tty = platform::MakeCallerLine();
  platform::InstallLine(tty.get());
  std::optional<int> code = m.RunUntilExit(DoorStart);
  // The counting line goes back in before the checks, and before `tty` is destroyed at the end of
  // the test, so the installed pointer never outlives its line.
  platform::InstallLine(&line);
  EXPECT_EQ(code, 0);
  std::string record = dir.Read("DEBUG.MUL");
  // Only the start of the record is compared: rfind with position 0 gives 0 just when the record
  // begins with this text. The reason after the colon is the system's own wording and is left
  // open.
  EXPECT_EQ(record.rfind("Error Initializing Port! " + dir.path() + "/no-such-tty: ", 0), 0u)
      << record;
  EXPECT_NE(record.find("  Zindo v2.00b Date >"), std::string::npos) << record;
}

// Standard input made `fd` for as long as the guard lives, as a BBS starts
// the door with it.
class StandardInputAs {
 public:
  // The original input is duplicated in the initialiser, before dup2 replaces it; the other order
  // would save the new descriptor and lose the old one.
  explicit StandardInputAs(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StandardInputAs() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  StandardInputAs(const StandardInputAs&) = delete;
  StandardInputAs& operator=(const StandardInputAs&) = delete;

 private:
  int saved_;
};

TEST_F(DoorStartTest, APortThatNamesNoLineHandedOverIsALocalSessionWithTheLimitsOfACall) {
  EnvironmentGuard line_env("DOOR_LINE", nullptr);
  EnvironmentGuard idle_env("DOOR_IDLE_LIMIT", nullptr);
  int sockets[2];
  int pipe_fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int null_fd = open("/dev/null", O_RDONLY);
  struct Case {
    int input;
    const char* hint;  // the form of DOOR_LINE that fits
  };
  // A telnet caller's socket, a pipe, and what a BBS started with nothing
  // on standard input gives.
  const Case cases[] = {
      {sockets[0], "set DOOR_LINE=telnet:stdio"},
      {pipe_fds[0], "set DOOR_LINE=stdio"},
      {null_fd, "set DOOR_LINE"},
  };
  for (const Case& c : cases) {
    StandardInputAs input(c.input);
    // COM0:, and what a DOOR.SYS first line that names no port reads as.
    for (int16_t port : {int16_t{0}, int16_t{9}, int16_t{-1}}) {
      SCOPED_TRACE(std::string(c.hint) + " port " + std::to_string(port));
      std::remove("DEBUG.MUL");
      // Puts the limit back to its unset state, so the value read below was settled by this start
      // and not by an earlier pass.
      testing::ResetGlobal("idle limit");
      DoorSession.PortState = "";
      DoorSession.LocalOnly = 0;
      DoorSession.ComPort = port;
      std::optional<int> code = m.RunUntilExit(DoorStart);
      EXPECT_EQ(code, std::nullopt) << "the door goes on";
      EXPECT_EQ(DoorSession.LocalOnly, -1);
      EXPECT_EQ(DoorSession.PortState, "");
      EXPECT_EQ(line.opened_port, -1) << "no line is opened";
      // A remote caller's idle limit, not the sysop's own session's none.
      EXPECT_EQ(IdleLimitSeconds(), kDefaultIdleLimitSeconds);
      EXPECT_EQ(dir.Read("DEBUG.MUL"), "No line given for a remote caller at 38400 baud (port " +
                                           std::to_string(port) + " names none; " + c.hint +
                                           "): running as a local session.  " + kStamp);
      EXPECT_EQ(m.RunUntilExit(DoorShutdown), 0);
      EXPECT_FALSE(line.closed);
    }
  }
  // Closed only after the loop, when the last StandardInputAs has given standard input back.
  for (int fd : {sockets[0], sockets[1], pipe_fds[0], pipe_fds[1], null_fd}) close(fd);
  testing::ResetGlobal("idle limit");
}

TEST_F(DoorStartTest, ALocalLoginAtTheConsoleWithASpeedIsQuiet) {
  // Several BBSes write COM0: with the console's speed for the sysop's own
  // login: a local session, no record, no idle limit.
  EnvironmentGuard line_env("DOOR_LINE", nullptr);
  EnvironmentGuard idle_env("DOOR_IDLE_LIMIT", nullptr);
  testing::Pty console;
  ASSERT_TRUE(console.ok());
  // A pty's slave end is a terminal, and that is the one difference from the test above: same port
  // 0, same 38400, but here no record and no idle limit.
  StandardInputAs input(console.slave());
  for (int32_t speed : {38400, 19200}) {
    SCOPED_TRACE(speed);
    testing::ResetGlobal("idle limit");
    DoorSession.PortState = "";
    DoorSession.LocalOnly = 0;
    DoorSession.ComPort = 0;
    DoorSession.PortSpeed = speed;
    EXPECT_EQ(m.RunUntilExit(DoorStart), std::nullopt);
    EXPECT_EQ(DoorSession.LocalOnly, -1);
    EXPECT_EQ(line.opened_port, -1);
    EXPECT_EQ(IdleLimitSeconds(), 0);
    EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
  }
  testing::ResetGlobal("idle limit");
}

TEST_F(DoorStartTest, ASocketOrPipeLineTakesAnyPositiveSpeedATerminalOnlyItsOwn) {
  // A BBS's telnet mode writes what it likes there (67600); a speed means
  // something only to a terminal device.
  int sockets[2];
  int pipe_fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ASSERT_EQ(pipe(pipe_fds), 0);
  testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  struct Case {
    std::string line;
    int32_t speed;
    bool refused;
  };
  // The kind of line decides, not the way it is written: 14400 passes on a pipe and fails on a
  // pty, and 67600 fails on a pty even when it is given as fd:. A negative speed fails on a socket
  // too. CountingLine does the opening, so the tcp: case makes no connection.
  const Case cases[] = {
      {"telnet:fd:" + std::to_string(sockets[0]), 67600, false},
      {"fd:" + std::to_string(pipe_fds[0]), 14400, false},
      {"fd:" + std::to_string(sockets[0]), 1, false},
      {"tcp:127.0.0.1:9", 31337, false},
      {"fd:" + std::to_string(sockets[0]), -38400, true},
      {"fd:" + std::to_string(pty.slave()), 67600, true},
      {pty.path(), 14400, true},
      {pty.path(), 38400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " at " + std::to_string(c.speed));
    EnvironmentGuard line_env("DOOR_LINE", c.line.c_str());
    std::remove("DEBUG.MUL");
    DoorSession.PortState = "";
    DoorSession.PortSpeed = c.speed;
    // An accepted case leaves its port number here, which would make a later refused case look as
    // if it had tried an open.
    line.opened_port = -1;
    std::optional<int> code = m.RunUntilExit(DoorStart);
    if (c.refused) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(dir.Read("DEBUG.MUL"), std::string("Invalid Baudrate Error!  ") + kStamp);
      EXPECT_EQ(line.opened_port, -1);
    } else {
      EXPECT_EQ(code, std::nullopt);
      EXPECT_EQ(DoorSession.PortState, "OPEN");
      EXPECT_EQ(line.opened_speed, c.speed) << "kept for the status line and the drop files";
      EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
    }
  }
  for (int fd : {sockets[0], sockets[1], pipe_fds[0], pipe_fds[1]}) close(fd);
}

TEST_F(DoorStartTest, Door32LineComesFromDoor32SysWhichMustBeThere) {
  EnvironmentGuard line_env("DOOR_LINE", "door32");
  // Forgets any line given earlier, so the first start has to look for the file and fail.
  platform::SetDoor32Line(std::nullopt);
  EXPECT_EQ(m.RunUntilExit(DoorStart), 0);
  EXPECT_EQ(testing::ScreenRow(2), "Error Initializing Port!");
  EXPECT_EQ(dir.Read("DEBUG.MUL"),
            std::string("Error Initializing Port! door32: DOOR32.SYS not found  ") + kStamp);
  EXPECT_EQ(line.opened_port, -1);

  // Only the line is read: the caller stays the one the door's own drop
  // file described.
  std::remove("DEBUG.MUL");
  // Type 2, handle 7 and speed 19200 come first. The file's speed and name differ from the
  // session's 38400 and Dana Kowalski on purpose, so the checks below would catch either being
  // copied over.
  dir.Write("door32.sys", "2\n7\n19200\nx\n1\nOther Name\nOther\n10\n5\n0\n4");
  DoorSession.UserName = "Dana Kowalski";
  EXPECT_EQ(m.RunUntilExit(DoorStart), std::nullopt);
  ASSERT_TRUE(platform::GivenDoor32Line());
  EXPECT_EQ(platform::GivenDoor32Line()->comm_type, 2);
  EXPECT_EQ(platform::GivenDoor32Line()->handle, 7);
  EXPECT_EQ(DoorSession.UserName.Trimmed(), "Dana Kowalski");
  EXPECT_EQ(DoorSession.BaudRate, 38400);
  EXPECT_EQ(DoorSession.PortState, "OPEN");
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
  platform::SetDoor32Line(std::nullopt);
}

TEST_F(DoorStartTest, Door32SysIsNotReadForALocalCallerNorForAnotherLine) {
  dir.Write("door32.sys", "2\n7\n19200");
  platform::SetDoor32Line(std::nullopt);
  {
    EnvironmentGuard line_env("DOOR_LINE", "door32");
    // Speed 0 settles the session as local before DOOR_LINE matters, so the file is left unread
    // although the setting asks for it.
    DoorSession.PortSpeed = 0;
    EXPECT_EQ(m.RunUntilExit(DoorStart), std::nullopt);
    EXPECT_FALSE(platform::GivenDoor32Line());
  }
  EnvironmentGuard line_env("DOOR_LINE", "stdio");
  DoorSession.PortSpeed = 38400;
  EXPECT_EQ(m.RunUntilExit(DoorStart), std::nullopt);
  EXPECT_FALSE(platform::GivenDoor32Line());
}

TEST_F(DoorStartTest, CreditSwitchInAnyCaseShowsTheCreditLocallyAndEnds) {
  // The switch is found anywhere in the tail, even inside other text as in X-KVT LIBX, and case
  // does not count.
  for (const char* tail : {"-KVT LIB", "   -kvt lib", "C:\\ZINDO.CFG -Kvt Lib", "X-KVT LIBX"}) {
    SCOPED_TRACE(tail);
    platform::Screen().Reset();
    // Old text in row 1 shows that the screen is cleared first: rows 1 and 2 must be blank and the
    // credit must stand in row 3.
    platform::Screen().Write("left over from before");
    platform::SetCommandTail(tail);
    EXPECT_EQ(m.RunUntilExit(DoorStart), 0);
    EXPECT_EQ(testing::ScreenRow(1), "");
    EXPECT_EQ(testing::ScreenRow(2), "");
    EXPECT_EQ(testing::ScreenRow(3), "Zindo door library v2.00, 2026");
    EXPECT_FALSE(platform::Screen().CursorVisible());
    EXPECT_EQ(line.opened_port, -1);
    EXPECT_EQ(line.sent, "");
    EXPECT_EQ(DoorSession.PortState, "");
  }
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
}

TEST_F(DoorStartTest, NearMissesOfTheCreditSwitchStartTheDoor) {
  // Each tail misses by one thing: no space, two spaces, no dash, the last letter gone. The single
  // space and the dash are part of the match.
  for (const char* tail : {"-KVTLIB", "-KVT  LIB", "KVT LIB", "-KVT LI"}) {
    SCOPED_TRACE(tail);
    platform::SetCommandTail(tail);
    DoorSession.PortState = "";
    EXPECT_EQ(m.RunUntilExit(DoorStart), std::nullopt);
    EXPECT_EQ(DoorSession.PortState, "OPEN");
  }
}

TEST_F(DoorStartTest, DoorStartSettlesTheIdleLimitOnceTheSessionIsKnown) {
  // A value that is not a number is recorded and turns the limit off. The record also shows that
  // the setting is read for a local session, where no line is opened.
  EnvironmentGuard setting("DOOR_IDLE_LIMIT", "later");
  testing::ResetGlobal("idle limit");
  DoorSession.PortSpeed = 0;  // the sysop's own session
  DoorStart();
  EXPECT_NE(
      dir.Read("DEBUG.MUL").find("\"later\" is not a whole number of seconds; idle limit off."),
      std::string::npos);
  EXPECT_EQ(IdleLimitSeconds(), 0);
}

}  // namespace
}  // namespace door
