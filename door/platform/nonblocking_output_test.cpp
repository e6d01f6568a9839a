#include "door/platform/nonblocking_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace door::platform {
namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A terminal nobody reads: the slave of a pseudo-terminal whose master the
// test holds and never reads until it says so.
struct FrozenTerminal {
  FrozenTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name) slave = open(name, O_RDWR | O_NOCTTY);
  }
  ~FrozenTerminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  std::string ReadAll() const {
    std::string got;
    char buffer[65536];
    pollfd pfd{master, POLLIN, 0};
    while (poll(&pfd, 1, 100) > 0 && (pfd.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  int master = -1;
  int slave = -1;
};

std::string Screenfuls(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

TEST(NonBlockingOutput, AFrozenTerminalTakesWhatItHasRoomForAndNeverHoldsTheDoor) {
  for (bool reopen : {true, false}) {
    SCOPED_TRACE(reopen ? "own open" : "the shared description borrowed");
    FrozenTerminal terminal;
    ASSERT_GE(terminal.slave, 0);
    const int flags_before = fcntl(terminal.slave, F_GETFL);
    NonBlockingOutput output(terminal.slave, reopen);
    EXPECT_EQ(output.OwnDescription(), reopen);
    const std::string bytes = Screenfuls(4 << 20);
    const Steady::time_point start = Steady::now();
    // A pseudo-terminal passes what it holds to the master's side a moment
    // later, which makes a little room again: full is when a moment's wait
    // makes none.
    size_t taken = 0;
    for (size_t n = 1; n > 0;) {
      n = output.Write(std::string_view(bytes).substr(taken));
      taken += n;
      usleep(50000);
    }
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, bytes.size());
    EXPECT_LT(Steady::now() - start, 2s);
    const Steady::time_point full = Steady::now();
    EXPECT_EQ(output.Write(bytes), 0u) << "full: nothing more is taken";
    EXPECT_FALSE(output.WriteWithin("x", 0.05));
    EXPECT_LT(Steady::now() - full, 500ms);
    // The descriptor the door was given, shared with whoever started it,
    // is blocking as it was.
    EXPECT_EQ(fcntl(terminal.slave, F_GETFL), flags_before);
    EXPECT_EQ(flags_before & O_NONBLOCK, 0);
    const std::string got = terminal.ReadAll();
    EXPECT_EQ(got.size(), taken);
    EXPECT_TRUE(got == bytes.substr(0, taken));
    // Read again, it takes what comes next.
    EXPECT_TRUE(output.WriteWithin("more", 1.0));
    EXPECT_EQ(terminal.ReadAll(), "more");
  }
}

TEST(NonBlockingOutput, APipeIsOpenedAgainAndAFileWrittenAsItIs) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    NonBlockingOutput output(fds[1]);
    EXPECT_TRUE(output.OwnDescription());
    EXPECT_NE(output.fd(), fds[1]);
    EXPECT_LT(output.Write(Screenfuls(1 << 20)), size_t{1} << 20);
    EXPECT_EQ(fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0);
  }
  close(fds[0]);
  close(fds[1]);

  char name[] = "/tmp/zindo-output-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  {
    NonBlockingOutput output(file);
    EXPECT_EQ(output.fd(), file);
    EXPECT_EQ(output.Write("whole"), 5u);
  }
  char back[8] = {};
  EXPECT_EQ(pread(file, back, sizeof back, 0), 5);
  EXPECT_STREQ(back, "whole");
  close(file);
  unlink(name);
}

TEST(NonBlockingOutput, AGoneTerminalTakesNothing) {
  FrozenTerminal terminal;
  NonBlockingOutput output(terminal.slave);
  close(terminal.master);
  terminal.master = -1;
  EXPECT_EQ(output.Write("lost"), 0u);
  EXPECT_FALSE(output.WriteWithin("lost", 1.0));
  NonBlockingOutput none(-1);
  EXPECT_EQ(none.Write("nowhere"), 0u);
}

}  // namespace
}  // namespace door::platform
