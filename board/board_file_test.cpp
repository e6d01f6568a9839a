#include "board/board_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "board/board_page.h"
#include "door/link/status_line.h"
#include "door/platform/files.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/foreign_lock.h"
#include "testing/pipe_keyboard.h"
#include "testing/remote_caller.h"
#include "testing/signals.h"

namespace board {
namespace {

// A line of the board in a colour: the colour code, then its digit and text.
std::string Coded(const char* text) {
  // Joined at run time because a hex escape takes in the hex digits after it: in one literal,
  // \x034 would be the single character 4.
  return "\x03" + std::string(text);
}

// Ends each line with CR LF, the form a saved board has whatever line ends it had before.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// A blank line is one space, never an empty line, so a blank board is 30 bytes: ten times space,
// CR, LF.
const std::string kBlankBoard = Lines({" ", " ", " ", " ", " ", " ", " ", " ", " ", " "});

TEST(EnsureBoardFile, CreatesTenSingleBlankLines) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  EnsureBoardFile();
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
  dir.Write("ZINDO.DAT", "");  // an empty board counts as missing
  // The file exists this time but holds no lines, so the same change under the lock runs again and
  // asks for a write.
  EnsureBoardFile();
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
}

TEST(SaveBoard, NewLineOnTopOldestDropped) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  // No board exists yet, so the save has to make one itself: the new line and nine blanks.
  SaveBoard(Coded("4hi"));
  EXPECT_EQ(dir.Read("ZINDO.DAT"),
            Lines({Coded("4hi"), " ", " ", " ", " ", " ", " ", " ", " ", " "}));
  // The earlier line moves down to second place and one blank falls off the end, so the count
  // stays at ten.
  SaveBoard(Coded("1second"));
  EXPECT_EQ(dir.Read("ZINDO.DAT"),
            Lines({Coded("1second"), Coded("4hi"), " ", " ", " ", " ", " ", " ", " ", " "}));
}

TEST(SaveBoard, HandEditedBoardsComeBackAsTenLines) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  // Twelve lines: the new one and the first nine old ones are kept.
  dir.Write("zindo.dat", Lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  SaveBoard("new");
  // The insert makes thirteen lines of twelve; the cut to ten drops 10, 11 and 12.
  EXPECT_EQ(dir.Read("zindo.dat"), Lines({"new", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(door::platform::RemoveOwnFiles("", "ZINDO.DAT.new."), 0) << "no temporary left";
  // Three lines with LF ends: the missing lines become single blanks.
  dir.Write("zindo.dat", "a\nb\nc");
  // The last line has no line end and still counts, so one new, three old and six blank lines make
  // ten, and the LF ends come back as CR LF.
  SaveBoard("new");
  EXPECT_EQ(dir.Read("zindo.dat"), Lines({"new", "a", "b", "c", " ", " ", " ", " ", " ", " "}));
}

TEST(SaveBoard, ReplacesTheSharedBoardBehindALink) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  mkdir("shared", 0755);
  mkdir("node1", 0755);
  dir.Write("shared/ZINDO.DAT", kBlankBoard);
  // A relative link is resolved from the directory it lies in, so the target starts from node1 and
  // not from the current directory.
  ASSERT_EQ(symlink("../shared/ZINDO.DAT", "node1/ZINDO.DAT"), 0);
  ASSERT_EQ(chdir("node1"), 0);
  SaveBoard("from node 1");
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(dir.Read("shared/ZINDO.DAT"),
            Lines({"from node 1", " ", " ", " ", " ", " ", " ", " ", " ", " "}));
  // readlink does not end its result with a NUL; the zeroed buffer, offered one byte short, does.
  char target[64] = {};
  // Had the save renamed its new file over the link itself, a plain file would lie here and
  // readlink would return -1.
  EXPECT_GT(readlink("node1/ZINDO.DAT", target, sizeof target - 1), 0) << "still a link";
  // The lock lies beside the real board, so nodes that come through different links meet at the
  // same lock.
  EXPECT_TRUE(dir.Exists("shared/ZINDO.LCK"));
}

TEST(SaveBoard, LeftoversOfAKilledSaveAreRemoved) {
  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  // The board's, and those of the files kept beside it under the lock.
  const char* leftovers[] = {"ZINDO.DAT.new.99999", "ZINDO.WHO.new.99999", "ZINDO.NET.new.99999"};
  for (const char* name : leftovers) dir.Write(name, "half a fi");
  SaveBoard("x");
  for (const char* name : leftovers) EXPECT_FALSE(dir.Exists(name)) << name;
  // The lock, the nodes' queue for it and the tool's mark are no
  // leftovers: the next node (or the tool) may hold any of them.
  for (const char* name : {"ZINDO.LCK", "ZINDO.LCQ", "ZINDO.LCT"}) {
    EXPECT_TRUE(dir.Exists(name)) << name;
  }
}

// Eight nodes fit on a board of ten lines, so no line may drop off for age: a missing one was lost
// between another node's read and its rewrite.
TEST(SaveBoard, NodesSavingAtOnceLoseNoLine) {
  door::testing::TempDir dir;
  constexpr int kNodes = 8;
  for (int round = 0; round < 5; ++round) {
    dir.Write("ZINDO.DAT", kBlankBoard);
    std::vector<pid_t> children;
    for (int node = 0; node < kNodes; ++node) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // A real node: the real clock, no line, hours left.
        door::DoorSession = door::DoorSessionRecord{};
        // The wait for the lock checks the carrier and the time on every pass. A local session
        // needs no carrier, and an end time of over a billion seconds is out of reach of a clock
        // that counts from midnight.
        door::DoorSession.LocalOnly = -1;
        door::DoorSession.EndTime = 1 << 30;
        // _exit skips the destructors and exit handlers the child has copied from the test, such
        // as the directory's, which belong to the parent. The exit status carries the save's
        // result back.
        _exit(SaveBoard("node " + std::to_string(node)) ? 0 : 1);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream board(dir.Read("ZINDO.DAT"));
    std::set<std::string> seen;
    std::string line;
    int count = 0;
    // getline takes the LF away and leaves the CR, which has to be there on every line; even a
    // blank line still has its space.
    while (std::getline(board, line)) {
      ASSERT_FALSE(line.empty());
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      seen.insert(line);
      // Counted apart from the set, which folds equal lines into one: eight node lines and two
      // blanks are ten lines but nine different ones.
      ++count;
    }
    EXPECT_EQ(count, 10);
    for (int node = 0; node < kNodes; ++node) {
      EXPECT_TRUE(seen.count("node " + std::to_string(node)))
          << "round " << round << " node " << node;
    }
  }
}

// The flock requests on the file at `path` as the kernel's table of locks
// lists them: granted, and waiting in the queue; and the marks on it (the
// shared record locks on an open file).
struct KernelLocks {
  int held = 0;
  int waiting = 0;
  int marks = 0;
};
KernelLocks LocksOn(const std::string& path) {
  KernelLocks found;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return found;
  // "1: -> FLOCK  ADVISORY  WRITE 4242 fe:00:1234567 0 EOF"; the device as
  // the kernel names it may differ from stat's (an overlay), the inode not.
  const std::string inode = ":" + std::to_string(st.st_ino);
  std::ifstream table("/proc/locks");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string word;
    bool waiting = false, flock = false, mark = false, read = false, ours = false;
    while (words >> word) {
      waiting |= word == "->";
      flock |= word == "FLOCK";
      mark |= word == "OFDLCK";
      read |= word == "READ";
      ours |= word.size() > inode.size() && word.ends_with(inode);
    }
    if (flock && ours) ++(waiting ? found.waiting : found.held);
    if (mark && read && ours && !waiting) ++found.marks;
  }
  return found;
}

// Waits until `count` processes wait for ZINDO.LCK or its queue, ZINDO.LCQ.
::testing::AssertionResult SoManyWaiting(int count) {
  KernelLocks lock, queue;
  for (int look = 0; look < 60000; ++look) {
    lock = LocksOn("ZINDO.LCK");
    queue = LocksOn("ZINDO.LCQ");
    if (lock.waiting + queue.waiting == count) return ::testing::AssertionSuccess();
    usleep(1000);
  }
  return ::testing::AssertionFailure() << "after a minute, waiting for ZINDO.LCK: " << lock.waiting
                                       << ", for ZINDO.LCQ: " << queue.waiting << "; not " << count;
}

// Processes of the test's own, killed should the test end before they do.
struct Children {
  ~Children() {
    for (pid_t pid : running) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  std::vector<pid_t> running;
};

TEST(SaveBoard, TheSysopsToolGoesAheadOfTheNodesQueuedForTheLock) {
  ASSERT_TRUE(std::ifstream("/proc/locks").is_open())
      << "needs the kernel's table of locks, /proc/locks";
  door::testing::TempDir dir;
  dir.Write("ZINDO.DAT", kBlankBoard);
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  ASSERT_TRUE(holder.held());
  constexpr int kNodes = 6;
  Children children;
  auto start = [&children](const std::function<bool()>& change) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The holder's pipe among them: a copy kept here would hold the lock.
      close_range(3, ~0U, 0);
      _exit(change() ? 0 : 1);
    }
    if (pid > 0) children.running.push_back(pid);
    return pid > 0;
  };
  for (int node = 0; node < kNodes; ++node) {
    ASSERT_TRUE(start([node] {
      door::DoorSession = door::DoorSessionRecord{};
      door::DoorSession.LocalOnly = -1;
      door::DoorSession.EndTime = 1 << 30;
      return SaveBoard("node " + std::to_string(node));
    }));
  }
  ASSERT_TRUE(SoManyWaiting(kNodes)) << "every node queued before the tool comes";
  // The sysop's tool takes the lock as zindo-board does.
  ASSERT_TRUE(start([] {
    return ChangeBoard("ZINDO.DAT", PlainLockWait(LockWaitSeconds()),
                       [](LockedBoard& board) {
                         // Taken off once the lock is the tool's: the next
                         // node waits behind the lock, not behind the mark.
                         door::platform::FileLock mark("ZINDO.LCT",
                                                       door::platform::FileLock::Kind::kShared);
                         if (mark.Pass() != door::platform::FileLock::Result::kTaken) {
                           return std::string("marked still under the lock");
                         }
                         board.lines.insert(board.lines.begin(), "tool");
                         return std::string();
                       })
        .empty();
  }));
  ASSERT_TRUE(SoManyWaiting(kNodes + 1)) << "the tool queued too";
  // Marked before the tool came to the lock: no node but the one at the
  // lock already can come up ahead of it now, however the processes run.
  EXPECT_EQ(LocksOn("ZINDO.LCT").marks, 1) << "the tool's mark on its turn";
  holder.Release();
  while (!children.running.empty()) {
    int status = 0;
    ASSERT_EQ(waitpid(children.running.back(), &status, 0), children.running.back());
    children.running.pop_back();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Newest first: the nodes that came to the board before the tool lie
  // below its line.
  std::istringstream board(dir.Read("ZINDO.DAT"));
  std::vector<std::string> order;
  std::string line;
  while (std::getline(board, line) && line != " \r") order.push_back(line);
  ASSERT_EQ(order.size(), kNodes + 1u) << dir.Read("ZINDO.DAT");
  const auto tool = std::find(order.begin(), order.end(), "tool\r");
  ASSERT_NE(tool, order.end()) << dir.Read("ZINDO.DAT");
  EXPECT_LE(order.end() - tool - 1, 1) << "nodes ahead of the tool:\n" << dir.Read("ZINDO.DAT");
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
}

// An ANSI caller on the line, and a node with a small art pair.
class ShowBoardTest : public ::testing::Test {
 protected:
  ShowBoardTest() {
    GoRemote(m);
    door::DoorSession.DirectVideo = -1;
    door::DoorSession.AnsiOn = -1;
    door::DoorSession.Luseransi = -1;
    door::DoorSession.EndTime = 100000;
    dir.Write("TOP.ANS", "top\r\n");
    dir.Write("TOP.ASC", "plain top\r\n");
    dir.Write("BOT.ANS", "bot");
  }

  door::testing::FakeMachine m;
  door::testing::TempDir dir;
};

TEST_F(ShowBoardTest, ArtAroundTheCentredLinesExactBytes) {
  dir.Write("ZINDO.DAT", Lines({Coded("4hi"), " "}));
  ShowBoard("zindo.dat");
  EXPECT_EQ(m.line.sent, "top\r\n" + std::string(38, ' ') + "\x1b[0;1;37;44mhi\x1b[0m\r\n" +
                             std::string(39, ' ') + " \r\n" + "bot\r\n");
  EXPECT_EQ(door::testing::ScreenRow(2), std::string(38, ' ') + "hi");
}

TEST_F(ShowBoardTest, ControlStringsInALineNeverReachTheCaller) {
  // A clipboard write, a window title, a bell and a screen reset planted by
  // hand; the colour code and the bold SGR stay, and the centring counts
  // what is left.
  dir.Write("ZINDO.DAT", Lines({Coded("4a\x1b]52;c;ZWNobyBoaQ==\x07"
                                      "b\x1b]0;owned\x1b\\c\x07\x1b"
                                      "c\x1b[1md"),
                                "plain"}));
  ShowBoard("ZINDO.DAT");
  EXPECT_EQ(m.line.sent, "top\r\n" + std::string(35, ' ') +
                             "\x1b[0;1;37;44mabc\x1b[1md\x1b[0m\r\n" + std::string(37, ' ') +
                             "plain\r\n" + "bot\r\n");
  EXPECT_EQ(door::testing::ScreenRow(2), std::string(35, ' ') + "abc\x1b[1md");
}

// A remote caller in the middle of a post, as the save meets it.
class SaveTest : public ::testing::Test {
 protected:
  // The machine and the directory, though declared last, are built before this body runs, so the
  // session can be filled in here. Yes is written as -1 in this record, as ShowBoard's test of
  // Luseransi shows.
  SaveTest() {
    GoRemote(m);
    door::DoorSession.DirectVideo = -1;
    door::DoorSession.StatusLineOn = -1;
    door::DoorSession.StatusFore = 14;
    door::DoorSession.StatusBack = 1;
    door::DoorSession.AnsiOn = -1;
    door::DoorSession.Luseransi = -1;
    door::DoorSession.UserName = "DANA";
    door::DoorSession.ProgramName = "Zindo v2.00b";
    door::DoorSession.EndTime = 100000;
    door::DoorSession.SecondsLeft = 2700;
  }

  // What the caller is told, in the bytes an ANSI caller gets.
  static constexpr const char* kToldCaller =
      "\x1b[0;1;33;40mSorry, your one-liner could not be saved.\x1b[0m\r\n";

  // A failed save must be seen in four places: the caller's line, the sysop's screen, the status
  // line and the log.
  void ExpectFailureSeen(const std::string& reason) {
    EXPECT_NE(m.line.sent.find(kToldCaller), std::string::npos) << m.line.sent;
    const std::string screen_text = "Cannot write the board, " + reason;
    bool on_screen = false;
    // The row depends on what was drawn before, so rows 1 to 24 are searched; row 25 is the status
    // line and is checked by itself below.
    for (int row = 1; row <= 24; ++row) on_screen |= door::testing::ScreenRow(row) == screen_text;
    EXPECT_TRUE(on_screen) << screen_text;
    // Only the first 20 characters of the reason are looked for, since the status line cuts a long
    // notice off at column 80.
    EXPECT_NE(door::platform::Screen().RowText(25).find("Board not saved: " + reason.substr(0, 20)),
              std::string::npos)
        << door::platform::Screen().RowText(25);
    // The whole log is compared, so it must hold this one record: a test that causes an earlier
    // failure has to remove the file first.
    EXPECT_EQ(dir.Read("DEBUG.MUL"),
              "Cannot write the board, " + reason + "  Zindo v2.00b Date >12-21-1995 10:39:05\r\n");
  }

  door::testing::FakeMachine m;
  door::testing::TempDir dir;
};

TEST_F(SaveTest, AForeignLockNeverHoldsTheFirstDisplay) {
  // The board must hold lines here; a missing or empty one would send the first display to the
  // lock to fill it.
  dir.Write("ZINDO.DAT", kBlankBoard);
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  ASSERT_TRUE(holder.held());
  ShowFirstBoard();
  EXPECT_EQ(m.clock.sleeps, 0) << "the board was read without waiting for the lock";
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
}

TEST_F(SaveTest, AMissingBoardUnderAForeignLockShowsBlankAndTheSaveMakesIt) {
  dir.Write("TOP.ANS", "top\r\n");
  dir.Write("BOT.ANS", "bot");
  for (const bool empty_file : {false, true}) {
    SCOPED_TRACE(empty_file ? "an empty board" : "no board");
    std::remove("ZINDO.DAT");
    if (empty_file) dir.Write("ZINDO.DAT", "");
    door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
    ASSERT_TRUE(holder.held());
    m.line.sent.clear();
    const auto sleeps = m.clock.sleeps;
    ShowFirstBoard();
    EXPECT_EQ(m.clock.sleeps, sleeps) << "the lock was not waited for";
    std::string blank_board = "top\r\n";
    for (int line = 0; line < 10; ++line) blank_board += std::string(40, ' ') + "\r\n";
    EXPECT_EQ(m.line.sent, blank_board + "bot\r\n");
    EXPECT_EQ(dir.Exists("ZINDO.DAT"), empty_file) << "nothing written";
    if (empty_file) {
      EXPECT_EQ(dir.Read("ZINDO.DAT"), "");
    }
    EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
    // The first save that gets the lock makes the board, its line on top.
    holder.Release();
    EXPECT_TRUE(SaveBoard(Coded("4first")));
    EXPECT_EQ(dir.Read("ZINDO.DAT"),
              Lines({Coded("4first"), " ", " ", " ", " ", " ", " ", " ", " ", " "}));
  }
}

TEST_F(SaveTest, ABoardStillMissingAfterAFailedSaveIsNoDataAtTheSecondDisplay) {
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  setenv("ZINDO_LOCK_WAIT", "0.5", 1);
  ShowFirstBoard();
  const bool saved = SaveBoard("x");
  unsetenv("ZINDO_LOCK_WAIT");
  EXPECT_FALSE(saved);
  m.line.sent.clear();
  EXPECT_EQ(m.RunUntilExit([] { ShowBoardAgain(); }), 0);
  EXPECT_EQ(m.line.sent.substr(0, 8), "No data.");
  EXPECT_FALSE(dir.Exists("ZINDO.DAT"));
}

TEST_F(SaveTest, WithSettingsTheAuthorIsKeptAndAPacketThatCannotBeWrittenLosesNoLine) {
  dir.Write("ZINDO.DAT", std::string(" \r\n").append(std::string(" \r\n")));
  BoardSettings settings;
  settings.file = "ZINDO.INI";
  settings.network = true;
  settings.authors = true;
  settings.net.address = "21:1/100";
  settings.net.system = "Test BBS A";
  settings.net.packets = "no-such-folder";
  settings.net.echo = "echo";
  EXPECT_TRUE(
      SaveBoard("\x03"
                "4posted",
                settings));
  EXPECT_EQ(dir.Read("ZINDO.DAT").substr(0, 10),
            "\x03"
            "4posted\r\n");
  EXPECT_EQ(m.line.sent.find(kToldCaller), std::string::npos) << "the post is on the board";
  const std::string who = dir.Read("ZINDO.WHO");
  EXPECT_NE(who.find("\x03"
                     "4posted\tDANA\tTest BBS A\t"),
            std::string::npos)
      << who;
  const std::string log = dir.Read("DEBUG.MUL");
  EXPECT_EQ(log.rfind("Cannot send the one-liner to the network, no-such-folder/", 0), 0u) << log;
}

TEST_F(SaveTest, AForeignLockFailsTheSaveVisiblyAfterTheBound) {
  dir.Write("ZINDO.DAT", kBlankBoard);
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  ASSERT_TRUE(holder.held());
  const double start = m.clock.now;
  EXPECT_FALSE(SaveBoard(Coded("4hi")));
  // Thirty seconds of tries, then two for the caller to read the news.
  EXPECT_GE(m.clock.now - start, 32.0);
  // The 30 s bound and 2 s of reading time make 32; the last second is slack for the naps and for
  // rounding.
  EXPECT_LT(m.clock.now - start, 33.0);
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
  ExpectFailureSeen("ZINDO.LCK: still held by another process after 30 s");
  // The notice stays on the status line through later draws.
  door::DrawStatusLine();
  // The clock began at 36000 and 32 s have gone: 100000 - 36032 is 63968 s, or 1066 whole minutes.
  // The notice starts at column 33 and has 48 columns, which is why it breaks off inside a word.
  EXPECT_EQ(
      door::platform::Screen().RowText(25),
      "DANA \xb3 38400 Baud \xb3 1066 Min. \xb3 Board not saved: ZINDO.LCK: still held by anothe");
  // Column 32 is the last cell in the status line's own colours; the notice runs from 33 to the
  // edge in bright white on red.
  EXPECT_EQ(door::platform::Screen().frame().at(25, 32).back, 1);
  EXPECT_EQ(door::platform::Screen().frame().at(25, 33).fore, 15);
  EXPECT_EQ(door::platform::Screen().frame().at(25, 33).back, 4);
  EXPECT_EQ(door::platform::Screen().frame().at(25, 80).back, 4);
  // Once the lock is let go, the next save goes through.
  holder.Release();
  EXPECT_TRUE(SaveBoard(Coded("4hi")));
  EXPECT_EQ(dir.Read("ZINDO.DAT"),
            Lines({Coded("4hi"), " ", " ", " ", " ", " ", " ", " ", " ", " "}));
}

TEST_F(SaveTest, ZindoLockWaitSetsTheBound) {
  dir.Write("ZINDO.DAT", kBlankBoard);
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDWR | O_CREAT);
  // Must be set before the save starts, because the bound is read once, when the wait is made.
  setenv("ZINDO_LOCK_WAIT", "1.5", 1);
  const double start = m.clock.now;
  const bool saved = SaveBoard("x");
  // Cleared ahead of the checks, as the environment is shared with the tests that run later in
  // this process.
  unsetenv("ZINDO_LOCK_WAIT");
  EXPECT_FALSE(saved);
  EXPECT_LE(m.clock.now - start, 1.5 + 2 + 0.5);  // the reading time counts from a whole second
  ExpectFailureSeen("ZINDO.LCK: still held by another process after 1.5 s");
}

TEST_F(SaveTest, ItsTurnInTheQueueWakesTheDoorsWaitLongBeforeItsSlice) {
  // A slice far longer than the door's whole bound: a save that goes through
  // without the clock's moving was woken by its turn.
  constexpr double kLongSlice = 600.0;
  // The sysop's keys on a descriptor, so the door's wait really sleeps.
  door::testing::PipeKeyboard keyboard;
  door::platform::InstallKeyboard(&keyboard);
  dir.Write("ZINDO.DAT", kBlankBoard);
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  ASSERT_TRUE(holder.held());
  std::optional<door::testing::ReleaseSoon> release(holder);
  const double start = m.clock.now;
  const std::string error =
      ChangeBoard("ZINDO.DAT", DoorLockWait([] { return kLongSlice; }), [](LockedBoard& board) {
        board.lines.insert(board.lines.begin(), "woken");
        return std::string();
      });
  release.reset();
  door::platform::InstallKeyboard(&m.keyboard);
  EXPECT_EQ(error, "");
  EXPECT_EQ(m.clock.now, start);
  EXPECT_EQ(dir.Read("ZINDO.DAT").substr(0, 7), "woken\r\n");
}

// A clock whose sleeps end the call (the caller hangs up, or a SIGTERM
// comes) once the save has waited a while.
class EventClock : public door::testing::FakeClock {
 public:
  explicit EventClock(std::function<void()> event) : event_(std::move(event)) {}
  void Sleep(double seconds) override {
    FakeClock::Sleep(seconds);
    // The event is taken out before it is called, so it happens once even if handling it leads to
    // more sleeps. The clock starts at 36000, so it comes at the first sleep that ends past three
    // seconds.
    if (now - 36000.0 > 3.0 && event_) std::exchange(event_, nullptr)();
  }

 private:
  std::function<void()> event_;
};

TEST_F(SaveTest, AHangUpOrASignalWhileWaitingEndsTheDoor) {
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind ? "SIGTERM" : "hang-up");
    dir.Write("ZINDO.DAT", kBlankBoard);
    door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
    // The round before may have dropped the carrier or raised the signal; both are put back so
    // that each round tests one cause.
    m.line.carrier = true;
    door::testing::ClearSignalFlags();
    EventClock clock([this, kind] {
      if (kind) {
        door::testing::RaiseHangupSignal();
      } else {
        m.line.carrier = false;
      }
    });
    door::platform::InstallClock(&clock);
    EXPECT_EQ(m.RunUntilExit([] { SaveBoard("x"); }), 0);
    // The local clock dies at the end of this round, so the machine's own must be back in place
    // before that.
    door::platform::InstallClock(&m.clock);
    // The carrier and the signal are looked at between naps, so the door ends within half a second
    // of the event, long before the 30 s bound.
    EXPECT_LT(clock.now - 36000.0, 3.5);
    EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
    // A call that ends during the wait is no failed save, so nothing is logged.
    EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
  }
}

TEST_F(SaveTest, OneBoundCoversTheWaitsInTheNodesQueueBehindTheToolsMarkAndForTheLock) {
  struct Case {
    const char* what;
    bool queue;          // ZINDO.LCQ held by another node
    bool mark;           // ZINDO.LCT marked by a tool
    std::string let_go;  // three seconds into the wait, if any
    const char* failure;
  };
  const Case cases[] = {
      {"the queue held throughout", true, false, "",
       "ZINDO.LCQ: still held by another process after 5 s"},
      {"the queue let go, the lock held", true, false, "ZINDO.LCQ",
       "ZINDO.LCK: still held by another process after 5 s"},
      {"the queue let go, the tool's mark there throughout", true, true, "ZINDO.LCQ",
       "ZINDO.LCT: still held by another process after 5 s"},
      {"the tool's mark taken off, the lock held", false, true, "ZINDO.LCT",
       "ZINDO.LCK: still held by another process after 5 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("DEBUG.MUL");
    m.line.sent.clear();
    dir.Write("ZINDO.DAT", kBlankBoard);
    door::testing::ForeignLock lock("ZINDO.LCK", O_RDONLY | O_CREAT);
    ASSERT_TRUE(lock.held());
    std::optional<door::testing::ForeignLock> queue;
    if (c.queue) {
      ASSERT_TRUE(queue.emplace("ZINDO.LCQ", O_RDONLY | O_CREAT).held());
    }
    door::platform::FileLock mark("ZINDO.LCT", door::platform::FileLock::Kind::kShared);
    if (c.mark) {
      ASSERT_EQ(mark.TryLock(), door::platform::FileLock::Result::kTaken);
    }
    EventClock clock([&] {
      if (c.let_go == "ZINDO.LCQ") queue->Release();
      if (c.let_go == "ZINDO.LCT") mark.Release();
    });
    door::platform::InstallClock(&clock);
    setenv("ZINDO_LOCK_WAIT", "5", 1);
    const bool saved = SaveBoard("x");
    unsetenv("ZINDO_LOCK_WAIT");
    door::platform::InstallClock(&m.clock);
    EXPECT_FALSE(saved);
    // Five seconds of waiting in all, then two for the caller to read the news.
    EXPECT_GE(clock.now - 36000.0, 5.0 + 2);
    EXPECT_LT(clock.now - 36000.0, 5.0 + 2 + 0.5);
    EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
    ExpectFailureSeen(c.failure);
  }
}

TEST_F(SaveTest, AQueueOrMarkFileThatCannotServeIsPassedByStraightToTheLock) {
  dir.Write("elsewhere", "kept");
  struct Case {
    const char* what;
    std::function<int(const char*)> make;
    door::platform::FileInfo::Kind left;
  };
  const Case cases[] = {
      {"a link", [](const char* name) { return symlink("elsewhere", name); },
       door::platform::FileInfo::kLink},
      {"a FIFO", [](const char* name) { return mkfifo(name, 0600); },
       door::platform::FileInfo::kOther},
      {"a directory", [](const char* name) { return mkdir(name, 0755); },
       door::platform::FileInfo::kOther},
  };
  for (const char* name : {"ZINDO.LCQ", "ZINDO.LCT"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.what);
      std::remove(name);
      ASSERT_EQ(c.make(name), 0);
      dir.Write("ZINDO.DAT", kBlankBoard);
      EXPECT_TRUE(SaveBoard("x"));  // and does not wait on the FIFO
      // Nor does the sysop's tool.
      EXPECT_EQ(ChangeBoard("ZINDO.DAT", PlainLockWait(1),
                            [](LockedBoard& board) {
                              board.lines.insert(board.lines.begin(), "tool");
                              return std::string();
                            }),
                "");
      EXPECT_EQ(dir.Read("ZINDO.DAT"),
                Lines({"tool", "x", " ", " ", " ", " ", " ", " ", " ", " "}));
      EXPECT_FALSE(dir.Exists("DEBUG.MUL"));
      EXPECT_EQ(door::platform::LookAt(name).kind, c.left);
      EXPECT_EQ(dir.Read("elsewhere"), "kept");
    }
    std::remove(name);
  }
}

TEST_F(SaveTest, TheTimeLimitEndsTheDoorWhileWaiting) {
  dir.Write("ZINDO.DAT", kBlankBoard);
  door::testing::ForeignLock holder("ZINDO.LCK", O_RDONLY | O_CREAT);
  // Five seconds after the clock's start, well inside the 30 s bound, so the time limit is what
  // ends the wait.
  door::DoorSession.EndTime = 36005;
  EXPECT_EQ(m.RunUntilExit([] { SaveBoard("x"); }), 0);
  EXPECT_NE(m.line.sent.find("Time Has EXPIRED"), std::string::npos);
  EXPECT_LT(m.clock.now, 36005 + 3);
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard);
}

// The board behind links and what may lie at their end.
TEST_F(SaveTest, LinksAreFollowedToTheirEndAndKept) {
  mkdir("shared", 0755);
  mkdir("node", 0755);
  mkdir("node/sub", 0755);
  dir.Write("shared/board", "");  // empty behind the link: refilled there
  ASSERT_EQ(symlink("sub/link2", "node/ZINDO.DAT"), 0);
  ASSERT_EQ(symlink("../../shared/board", "node/sub/link2"), 0);
  ASSERT_EQ(chdir("node"), 0);
  ShowFirstBoard();
  EXPECT_EQ(dir.Read("shared/board"), kBlankBoard);
  EXPECT_TRUE(SaveBoard("via two links"));
  ShowBoardAgain();
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(dir.Read("shared/board"),
            Lines({"via two links", " ", " ", " ", " ", " ", " ", " ", " ", " "}));
  EXPECT_EQ(door::platform::LookAt("node/ZINDO.DAT").kind, door::platform::FileInfo::kLink);
  EXPECT_EQ(door::platform::LookAt("node/sub/link2").kind, door::platform::FileInfo::kLink);
  for (const char* lock : {"ZINDO.LCK", "ZINDO.LCQ", "ZINDO.LCT"}) {
    EXPECT_TRUE(dir.Exists(std::string("shared/") + lock)) << lock;
    EXPECT_FALSE(dir.Exists(std::string("node/") + lock)) << lock;
  }
}

TEST_F(SaveTest, AnythingButAPlainFileAtTheEndIsLeftAlone) {
  // Opening a FIFO for reading blocks until a writer comes, so the door has to look at the kind of
  // file before it opens it.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ASSERT_EQ(mkdir("directory", 0755), 0);
  for (const char* target : {"fifo", "directory"}) {
    SCOPED_TRACE(target);
    std::remove("DEBUG.MUL");
    std::remove("ZINDO.DAT");
    ASSERT_EQ(symlink(target, "ZINDO.DAT"), 0);
    // Otherwise the message from the first round would satisfy the check in the second.
    m.line.sent.clear();
    ShowFirstBoard();  // shows an empty board, and does not wait on the FIFO
    EXPECT_NE(dir.Read("DEBUG.MUL").find("not a regular file"), std::string::npos)
        << "told at the first display already";
    std::remove("DEBUG.MUL");
    EXPECT_FALSE(SaveBoard("x"));
    const std::string kind = target == std::string("fifo") ? "a FIFO" : "a directory";
    // The reason names what lies at the end of the link, not ZINDO.DAT.
    ExpectFailureSeen(std::string(target) + ": not a regular file (" + kind + ")");
    EXPECT_EQ(door::platform::LookAt(target).kind, door::platform::FileInfo::kOther);
    EXPECT_EQ(door::platform::LookAt("ZINDO.DAT").kind, door::platform::FileInfo::kLink);
  }
}

TEST_F(SaveTest, ALoopOfLinksFailsTheSave) {
  ASSERT_EQ(symlink("other", "ZINDO.DAT"), 0);
  ASSERT_EQ(symlink("ZINDO.DAT", "other"), 0);
  EXPECT_FALSE(SaveBoard("x"));
  // Two links that point at each other have no end; the count of links stops the search, and the
  // reason names the board it started from.
  ExpectFailureSeen("ZINDO.DAT: more than 16 links to follow");
}

TEST_F(SaveTest, AnEmptyBoardAtTheSecondDisplayIsNotDeleted) {
  dir.Write("ZINDO.DAT", "");
  EXPECT_EQ(m.RunUntilExit([] { ShowBoardAgain(); }), 0);
  EXPECT_NE(m.line.sent.find("No data."), std::string::npos);
  EXPECT_TRUE(dir.Exists("ZINDO.DAT"));
}

TEST_F(SaveTest, ALockFileThatIsNoPlainFileFailsTheSaveAndIsNotUsed) {
  dir.Write("ZINDO.DAT", kBlankBoard);
  dir.Write("elsewhere", "kept");
  ASSERT_EQ(symlink("elsewhere", "ZINDO.LCK"), 0);
  EXPECT_FALSE(SaveBoard("x"));
  // Links are followed for the board but not for its lock: the link itself is refused, and the
  // file behind it is neither locked nor changed.
  ExpectFailureSeen("ZINDO.LCK: not a regular file (a link)");
  EXPECT_EQ(dir.Read("ZINDO.DAT"), kBlankBoard) << "never saved without the lock";
  EXPECT_EQ(dir.Read("elsewhere"), "kept");
}

TEST_F(SaveTest, OnlyOurOwnPlainLeftoversAreCleared) {
  dir.Write("ZINDO.DAT", kBlankBoard);
  dir.Write("ZINDO.DAT.new.Ab3dE9fG1hJ2", "half a bo");
  dir.Write("victim", "precious");
  ASSERT_EQ(symlink("victim", "ZINDO.DAT.new.link"), 0);
  ASSERT_EQ(mkfifo("ZINDO.DAT.new.fifo", 0600), 0);
  // The link and the FIFO share the prefix of the save's temporary files but are not plain files,
  // so they stay, and they do not make the save fail.
  EXPECT_TRUE(SaveBoard("x"));
  EXPECT_FALSE(dir.Exists("ZINDO.DAT.new.Ab3dE9fG1hJ2"));
  EXPECT_EQ(door::platform::LookAt("ZINDO.DAT.new.link").kind, door::platform::FileInfo::kLink);
  EXPECT_EQ(door::platform::LookAt("ZINDO.DAT.new.fifo").kind, door::platform::FileInfo::kOther);
  EXPECT_EQ(dir.Read("victim"), "precious");
}

TEST_F(SaveTest, ZindoHtmlGetsThePageOfEachSavedBoard) {
  dir.Write("ZINDO.DAT", kBlankBoard);
  setenv("ZINDO_HTML", "board.html", 1);
  EXPECT_TRUE(SaveBoard(Coded("4first")));
  std::string error;
  // The page is compared with one made from the board read back, so it shows the ten lines as
  // saved, with the new one on top.
  EXPECT_EQ(dir.Read("board.html"), BoardPageHtml(ReadShownLines("ZINDO.DAT", error)));
  EXPECT_FALSE(dir.Exists("DEBUG.MUL"));

  // A page that cannot be written is logged, and the caller's save stands.
  ASSERT_EQ(mkdir("dir.html", 0755), 0);
  setenv("ZINDO_HTML", "dir.html", 1);
  m.line.sent.clear();
  EXPECT_TRUE(SaveBoard(Coded("5second")));
  unsetenv("ZINDO_HTML");
  // Ten bytes are the whole first line: the colour code, seven characters, CR and LF.
  EXPECT_EQ(dir.Read("ZINDO.DAT").substr(0, 10), Coded("5second\r\n"));
  EXPECT_EQ(dir.Read("DEBUG.MUL"),
            "Cannot write the board's page, dir.html: not a regular file (a directory)  "
            "Zindo v2.00b Date >12-21-1995 10:39:05\r\n");
  // A failed page goes to the log alone; neither the caller nor the status line hears of it.
  EXPECT_EQ(m.line.sent.find("Sorry"), std::string::npos);
  EXPECT_EQ(door::platform::Screen().RowText(25).find("Board not saved"), std::string::npos);
}

}  // namespace
}  // namespace board
