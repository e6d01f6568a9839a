#include "door/platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "door/codec/renderer.h"
#include "door/platform/process.h"

namespace door::platform {
namespace {

// A pseudo-terminal standing for the sysop's terminal: the door gets the
// slave, the test reads and types on the master.
class Pty {
 public:
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name) slave = open(name, O_RDWR | O_NOCTTY);
    SetSize(25, 80);
  }

  void SetSize(int rows, int cols) const {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (slave >= 0) ioctl(slave, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Everything the door has written, once nothing more has come for a
  // moment.
  std::string Drawn() const {
    std::string out;
    char buffer[4096];
    pollfd pfd{master, POLLIN, 0};
    while (poll(&pfd, 1, 100) > 0 && (pfd.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  termios Modes() const {
    termios t{};
    EXPECT_EQ(tcgetattr(slave, &t), 0);
    return t;
  }

  int master = -1;
  int slave = -1;
};

// What Restore draws on a terminal of any height: the shell's prompt on a
// fresh line below the status row, which stays in sight.
const std::string kRestored = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

void ExpectSameModes(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
  EXPECT_EQ(std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc), 0);
}

void SleepSeconds(double seconds) {
  timespec ts{0, static_cast<long>(seconds * 1e9)};
  nanosleep(&ts, nullptr);
}

// The keys that come out once the typed bytes have reached the slave; gives
// up after a couple of seconds so a broken reader fails instead of hanging.
std::vector<std::string> ReadKeys(SysopTerminal& terminal, size_t want) {
  std::vector<std::string> keys;
  for (int pass = 0; pass < 400 && keys.size() < want; ++pass) {
    std::string key = terminal.ReadKey();
    if (key.empty()) {
      SleepSeconds(0.005);
    } else {
      keys.push_back(key);
    }
  }
  return keys;
}

class SysopTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(pty.slave, 0) << "no pseudo-terminal"; }
  Pty pty;
};

TEST(SysopTerminal, OpenRefusesAnOutputThatIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(SysopTerminal::Open(fds[0], fds[1]), nullptr);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(SysopTerminalTest, OpenSetsRawModesWithoutNonBlocking) {
  const int flags_before = fcntl(pty.slave, F_GETFL);
  auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
  ASSERT_NE(terminal, nullptr);
  const termios raw = pty.Modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flags_before);
  EXPECT_EQ(fcntl(pty.slave, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(SysopTerminalTest, RestorePutsModesBackWithoutScrollingTheScreen) {
  const termios before = pty.Modes();
  auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
  ASSERT_NE(terminal, nullptr);
  terminal->Restore();
  ExpectSameModes(pty.Modes(), before);
  EXPECT_EQ(pty.Drawn(), kRestored);
  terminal->Restore();
  terminal.reset();
  EXPECT_EQ(pty.Drawn(), "");
  ExpectSameModes(pty.Modes(), before);
}

TEST_F(SysopTerminalTest, RestorePutsThePromptBelowTheScreenAtAnyHeight) {
  for (int rows : {50, 25, 24, 10}) {
    SCOPED_TRACE(rows);
    pty.SetSize(rows, 132);
    auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
    ASSERT_NE(terminal, nullptr);
    terminal->Restore();
    EXPECT_EQ(pty.Drawn(), kRestored);
  }
}

TEST_F(SysopTerminalTest, DestructorRestores) {
  const termios before = pty.Modes();
  SysopTerminal::Open(pty.slave, pty.slave).reset();
  ExpectSameModes(pty.Modes(), before);
  EXPECT_EQ(pty.Drawn(), kRestored);
}

TEST_F(SysopTerminalTest, TheExitPathRestores) {
  const termios before = pty.Modes();
  auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
  ASSERT_NE(terminal, nullptr);
  RestoreAll();
  ExpectSameModes(pty.Modes(), before);
  EXPECT_EQ(pty.Drawn(), kRestored);
  terminal.reset();  // restored already: nothing more
  EXPECT_EQ(pty.Drawn(), "");
}

TEST_F(SysopTerminalTest, PresentDrawsAFrameOnceAndThenOnlyChanges) {
  auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
  ASSERT_NE(terminal, nullptr);
  codec::LocalScreen screen;
  screen.Write("Hello");
  const codec::Frame first = screen.frame();
  terminal->Present(first);
  EXPECT_EQ(pty.Drawn(), codec::RenderFrame(nullptr, first));
  terminal->Present(first);
  EXPECT_EQ(pty.Drawn(), "");
  screen.Write("!");
  terminal->Present(screen.frame());
  EXPECT_EQ(pty.Drawn(), codec::RenderFrame(&first, screen.frame()));
}

// Fills the terminal until it takes nothing more, as a sysop's window that
// hangs; returns what it took.
// A pseudo-terminal passes what it holds on to the master's side a moment
// later, which makes room again: full is when a moment's wait makes none.
std::string Freeze(SysopTerminal& terminal) {
  const std::string junk(4096, 'j');
  std::string taken;
  for (bool more = true; more;) {
    more = false;
    for (size_t n; (n = terminal.Output().Write(junk)) > 0; more = true) taken.append(junk, 0, n);
    SleepSeconds(0.05);
  }
  return taken;
}

TEST_F(SysopTerminalTest, AFrozenTerminalGetsTheRestOfAFrameAndThenTheNewestScreen) {
  auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
  ASSERT_NE(terminal, nullptr);
  const std::string junk = Freeze(*terminal);
  codec::LocalScreen screen;
  screen.Write("first");
  const codec::Frame first = screen.frame();
  EXPECT_EQ(terminal->RoomWaitFd(), -1);
  const auto start = std::chrono::steady_clock::now();
  terminal->Present(first);
  screen.Write(" second");
  terminal->Present(screen.frame());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_TRUE(pty.Drawn() == junk) << "nothing of either frame is taken while frozen";
  // A wait wakes when the terminal has room for the rest.
  EXPECT_EQ(terminal->RoomWaitFd(), pty.slave);
  // Reading again: the frame it was given goes whole, then the screen as it
  // is now, drawn from that one. The screen in between is never drawn.
  screen.Write(" third");
  terminal->Present(screen.frame());
  EXPECT_EQ(pty.Drawn(),
            codec::RenderFrame(nullptr, first) + codec::RenderFrame(&first, screen.frame()));
  EXPECT_EQ(terminal->RoomWaitFd(), -1);
}

TEST_F(SysopTerminalTest, AFrozenTerminalIsRestoredWithoutHoldingTheDoor) {
  const termios before = pty.Modes();
  auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
  ASSERT_NE(terminal, nullptr);
  const std::string junk = Freeze(*terminal);
  codec::LocalScreen screen;
  screen.Write("unseen");
  terminal->Present(screen.frame());
  const auto start = std::chrono::steady_clock::now();
  terminal->Restore();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  ExpectSameModes(pty.Modes(), before);
  EXPECT_TRUE(pty.Drawn() == junk) << "a frozen terminal is given up on";
}

TEST_F(SysopTerminalTest, ACrashGivesTheTerminalBackBeforeTheProcessDies) {
  const termios before = pty.Modes();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_DUMPABLE, 0);  // no core file from the test
    InstallSignalHandlers();
    auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
    // A fault of the door's own, not a signal sent to it (which a sanitizer
    // would report as a crash of its own).
    if (terminal) __builtin_trap();
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "it still dies of the fault";
  EXPECT_EQ(WTERMSIG(status), SIGILL);
  ExpectSameModes(pty.Modes(), before);
  EXPECT_EQ(pty.Drawn(), kRestored);
}

TEST_F(SysopTerminalTest, TypedKeysComeOutDecoded) {
  auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
  ASSERT_NE(terminal, nullptr);
  EXPECT_EQ(terminal->WaitFd(), pty.slave);
  pty.Type(std::string("a\x1b[A\x7f\r\x03\x1bOP") + '\0' + "z");
  const std::vector<std::string> want = {
      "a", std::string("\0H", 2), "\x08", "\r", "\x03", std::string("\0;", 2), std::string(1, '\0'),
      "z"};
  EXPECT_EQ(ReadKeys(*terminal, want.size()), want);
  EXPECT_EQ(terminal->ReadKey(), "");
  EXPECT_EQ(pty.Drawn(), "");  // nothing echoed
}

TEST_F(SysopTerminalTest, LoneEscapeComesOutAfterThePause) {
  auto terminal = SysopTerminal::Open(pty.slave, pty.slave);
  ASSERT_NE(terminal, nullptr);
  pty.Type("\x1b");
  const std::vector<std::string> keys = ReadKeys(*terminal, 1);
  EXPECT_EQ(keys, std::vector<std::string>{"\x1b"});
}

TEST_F(SysopTerminalTest, InputAtItsEndStopsBeingWatched) {
  // Standard input redirected from an empty pipe: always readable, never a
  // key. Watching it would wake the door's idle wait at once, every time.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  auto terminal = SysopTerminal::Open(fds[0], pty.slave);
  ASSERT_NE(terminal, nullptr);
  EXPECT_EQ(terminal->ReadKey(), "");
  EXPECT_EQ(terminal->WaitFd(), -1);
  EXPECT_EQ(terminal->ReadKey(), "");
  terminal.reset();
  close(fds[0]);
}

TEST_F(SysopTerminalTest, KeysFromAPipeWhileDrawingOnTheTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const termios before = pty.Modes();
  auto terminal = SysopTerminal::Open(fds[0], pty.slave);
  ASSERT_NE(terminal, nullptr);
  // The terminal's modes belong to its own input; this one is not used.
  ExpectSameModes(pty.Modes(), before);
  ASSERT_EQ(write(fds[1], "\x1b[6~q", 5), 5);
  const std::vector<std::string> want = {std::string("\0Q", 2), "q"};
  EXPECT_EQ(ReadKeys(*terminal, want.size()), want);
  terminal.reset();
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace door::platform
