/*
 * Checks the bytes the error log leaves in DEBUG.MUL, and what the screen, the serial line and the
 * exit code show afterwards. Each test sets the error state, runs the log against a fake machine
 * whose clock stands still unless moved, then reads the file back from a scratch directory. The
 * session's error text and the last error number are shared state, so they must be set before the
 * log runs. The later tests put something other than a writable plain file in the log's place, or
 * let several processes write at once.
 */
#include "door/session/debug_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/fake_machine.h"
#include "testing/globals.h"
#include "testing/permissions_bind.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

const char kStamp[] = " Date >12-21-1995 10:39:05\r\n";

class DebugLogTest : public ::testing::Test {
 protected:
  DebugLogTest() { DoorSession.ProgramName = "Zindo v2.00b"; }

  // Runs the log as a fatal path does; the door must end with code 0.
  void Log(const std::string& error_text) {
    // DebugLog takes no argument: it reads the text from the session, so this has to come first.
    DoorSession.ErrorText = error_text;
    EXPECT_EQ(m.RunUntilExit([] { DebugLog(); }), 0);
  }

  testing::FakeMachine m;
  testing::TempDir dir;
};

TEST_F(DebugLogTest, ErrorTextFormIsTextNameDateAndTime) {
  // The two blanks at the end are all that parts the message from the program name; the text form
  // adds none of its own.
  Log("Invalid Baudrate Error!  ");
  EXPECT_EQ(dir.Read("DEBUG.MUL"),
            "Invalid Baudrate Error!  Zindo v2.00b Date >12-21-1995 10:39:05\r\n");
}

TEST_F(DebugLogTest, EmptyErrorTextLogsTheLastErrorNumber) {
  SetErrorHandler([](int) {});
  RaiseError(53);
  Log("");
  EXPECT_EQ(dir.Read("DEBUG.MUL"), "Error > 53 File >Zindo v2.00b Date >12-21-1995 10:39:05\r\n");
}

TEST_F(DebugLogTest, TheLengthOfErrorTextChoosesTheForm) {
  struct Case {
    const char* error_text;
    int last_error;
    std::string record;
  };
  // The text form needs at least two characters: "X" gives the number form, while "XY" is logged
  // as text and its 255 appears nowhere.
  const Case cases[] = {
      {"X", 0, "Error > 0 File >Zindo v2.00b"},  // one character: the number form
      {"", 255, "Error > 255 File >Zindo v2.00b"},
      {"", -3, "Error >-3 File >Zindo v2.00b"},  // the sign takes the blank's place
      {"XY", 255, "XYZindo v2.00b"},
      {"DOOR.SYS not found Error!", 0, "DOOR.SYS not found Error!Zindo v2.00b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_text);
    // The log appends, so a record left by the case before would be read back along with this one.
    std::filesystem::remove("DEBUG.MUL");
    // A case with last_error 0 raises nothing and gets its 0 from this reset.
    testing::ResetGlobal("errors");
    if (c.last_error != 0) RaiseError(c.last_error);
    Log(c.error_text);
    EXPECT_EQ(dir.Read("DEBUG.MUL"), c.record + kStamp);
  }
}

TEST_F(DebugLogTest, TwoRunsAppendTwoLinesOlderFirst) {
  Log("Invalid Baudrate Error!  ");
  m.clock.time = "10:40:00";
  Log("Error Writing Character to Com Port.  ");
  EXPECT_EQ(dir.Read("DEBUG.MUL"),
            "Invalid Baudrate Error!  Zindo v2.00b Date >12-21-1995 10:39:05\r\n"
            "Error Writing Character to Com Port.  Zindo v2.00b Date >12-21-1995 10:40:00\r\n");
}

TEST_F(DebugLogTest, AnExistingLogInAnyCaseIsAppendedTo) {
  dir.Write("debug.mul", "old line\r\n");
  Log("XY");
  EXPECT_EQ(dir.Read("debug.mul"), std::string("old line\r\nXYZindo v2.00b") + kStamp);
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
}

TEST_F(DebugLogTest, ClosesTheOpenPortAndTellsNobody) {
  GoRemote(m);
  Log("Invalid Baudrate Error!  ");
  EXPECT_TRUE(m.line.closed);
  EXPECT_EQ(m.line.sent, "");
  EXPECT_EQ(testing::ScreenRow(1), "");
  EXPECT_FALSE(platform::Screen().CursorVisible());
}

TEST_F(DebugLogTest, LogThatCannotBeOpenedStillEndsTheDoorCleanly) {
  // A directory in the log's place fails the open even for root.
  std::filesystem::create_directory("DEBUG.MUL");
  GoRemote(m);
  Log("Invalid Baudrate Error!  ");
  EXPECT_TRUE(m.line.closed);
  EXPECT_TRUE(std::filesystem::is_directory("DEBUG.MUL"));
  // The sysop learns why there is no record.
  EXPECT_EQ(testing::ScreenRow(1),
            "Cannot write the log, DEBUG.MUL: not a regular file (a directory)");
  // The failure is told on the local screen only; the caller is sent nothing.
  EXPECT_EQ(m.line.sent, "");
}

TEST_F(DebugLogTest, OnlyAPlainFileIsALog) {
  dir.Write("elsewhere", "kept\r\n");
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* kind;
  };
  // Declared outside the loop because the descriptor must stay open until the read after the last
  // case.
  int reader = -1;
  const Case cases[] = {
      {"a link", [] { ASSERT_EQ(symlink("elsewhere", "DEBUG.MUL"), 0); }, "a link"},
      {"a link to nowhere", [] { ASSERT_EQ(symlink("none/DEBUG.MUL", "DEBUG.MUL"), 0); }, "a link"},
      // Nobody reads it: an open for writing would wait for a reader forever.
      {"a FIFO", [] { ASSERT_EQ(mkfifo("DEBUG.MUL", 0666), 0); }, "a FIFO"},
      {"a FIFO someone reads",
       [&reader] {
         ASSERT_EQ(mkfifo("DEBUG.MUL", 0666), 0);
         // Without O_NONBLOCK this open would itself wait for a writer. With a reader present even
         // a non-blocking open for writing succeeds, so only a look at the kind of file can refuse
         // this FIFO.
         reader = open("DEBUG.MUL", O_RDONLY | O_NONBLOCK);
         ASSERT_GE(reader, 0);
       },
       "a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a link itself, not what it points to, so "elsewhere" lasts through all cases.
    std::filesystem::remove("DEBUG.MUL");
    platform::Screen().Reset();
    c.make();
    Log("Invalid Baudrate Error!  ");
    EXPECT_EQ(testing::ScreenRow(1),
              std::string("Cannot write the log, DEBUG.MUL: not a regular file (") + c.kind + ")");
  }
  char byte;
  // 0 means end of file: no bytes are waiting and no writer holds the FIFO. A stray record would
  // give 1.
  EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing went into the FIFO";
  close(reader);
  EXPECT_EQ(dir.Read("elsewhere"), "kept\r\n");
  EXPECT_FALSE(dir.Exists("none"));
}

TEST_F(DebugLogTest, ARecordAloneLeavesTheDoorRunning) {
  SetErrorHandler([](int) {});
  RaiseError(254);
  std::optional<int> code = m.RunUntilExit([] {
    AppendDebugRecord("Cannot write the board, ZINDO.DAT: No space left on device  ");
    AppendDebugRecord("");
  });
  // No value means the function returned without asking for an exit.
  EXPECT_EQ(code, std::nullopt);
  EXPECT_EQ(dir.Read("DEBUG.MUL"),
            "Cannot write the board, ZINDO.DAT: No space left on device  Zindo v2.00b Date "
            ">12-21-1995 10:39:05\r\n"
            "Error > 254 File >Zindo v2.00b Date >12-21-1995 10:39:05\r\n");
  EXPECT_EQ(DoorSession.ErrorText, "") << "the session's own error text is not touched";
  EXPECT_EQ(testing::ScreenRow(1), "");
}

TEST_F(DebugLogTest, ReadOnlyDirectoryStillEndsTheDoorCleanly) {
  testing::PermissionsBind bind;
  ASSERT_EQ(bind.problem(), "");
  // Mode 0500 allows listing and entering the directory but not creating a file in it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
  Log("Invalid Baudrate Error!  ");
  chmod(dir.path().c_str(), 0700);
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
}

TEST_F(DebugLogTest, NodesLoggingAtOnceNeverMixTheirLines) {
  // Long records, many writers: a record written in pieces would show up
  // cut by another node's record.
  constexpr int kNodes = 8;
  constexpr int kRecords = 40;
  const std::string filler(3000, '.');
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kRecords; ++i) {
        DoorSession.ErrorText = "node " + std::to_string(node) + " " + filler + " ";
        // On the fake machine the door's end arrives as an exception; catching it lets one process
        // log 40 times.
        try {
          DebugLog();
        } catch (const testing::ExitRequest&) {
        }
      }
      // Leaves at once, so the child runs neither the fixture's destructors nor the rest of the
      // test run.
      _exit(0);
    }
    nodes.push_back(pid);
  }
  // Every writer must have ended before the log is read, or the count could fall short.
  for (pid_t pid : nodes) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream log(dir.Read("DEBUG.MUL"));
  std::string line;
  int lines = 0;
  while (std::getline(log, line)) {
    ++lines;
    ASSERT_EQ(line.rfind("node ", 0), 0u) << "line " << lines;
    // "node " fills positions 0 to 4, so the search from 5 finds the blank after the node number;
    // the filler holds no blanks.
    const size_t blank = line.find(' ', 5);
    ASSERT_NE(blank, std::string::npos);
    // getline drops only the \n, so the \r of the line end is still there.
    EXPECT_EQ(line.substr(blank), " " + filler + " Zindo v2.00b Date >12-21-1995 10:39:05\r")
        << "line " << lines;
  }
  // 8 nodes times 40 records is 320 lines; fewer would mean that one node overwrote another's
  // record.
  EXPECT_EQ(lines, kNodes * kRecords);
}

}  // namespace
}  // namespace door
