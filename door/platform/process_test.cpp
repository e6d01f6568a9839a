/*
 * Drives the signal-ended sleep, the terminal check and the errno text with real pipes, a
 * pseudo-terminal and a raised signal. A sleep that should run its course is held to a lower bound
 * on the steady clock, and one that should end early to under 1 s of the 5 s it asks for. The
 * signal flags belong to the whole process, so the test that raises a hang-up clears them at its
 * end.
 */
#include "door/platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "testing/pty.h"
#include "testing/signals.h"

namespace door::platform {
namespace {

using Steady = std::chrono::steady_clock;

double SecondsOf(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

TEST(SleepUntilReady, ASignalThatCameBeforeTheSleepEndsItAtOnceAndOnlyIt) {
  testing::RaiseHangupSignal();  // after the last sleep, before this one
  auto before = Steady::now();
  // The signal has already been handled, so wake_flag is 1 and ppoll is skipped: -1 comes from the
  // initial value of `ready`.
  EXPECT_EQ(SleepUntilReady(nullptr, 0, 5.0), -1);
  EXPECT_LT(SecondsOf(Steady::now() - before), 1.0);
  // The flag stays set, for the carrier check; the sleep after sleeps.
  EXPECT_TRUE(HangupSignalled());
  before = Steady::now();
  EXPECT_EQ(SleepUntilReady(nullptr, 0, 0.05), 0);
  EXPECT_GE(SecondsOf(Steady::now() - before), 0.05);
  testing::ClearSignalFlags();
}

TEST(SleepUntilReady, AReadyDescriptorEndsItAndTheTimeBoundsIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pollfd wait{fds[0], POLLIN, 0};
  auto before = Steady::now();
  EXPECT_EQ(SleepUntilReady(&wait, 1, 0.05), 0);
  EXPECT_GE(SecondsOf(Steady::now() - before), 0.05);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  before = Steady::now();
  // The same pollfd serves again, since ppoll rewrites only revents.
  EXPECT_EQ(SleepUntilReady(&wait, 1, 5.0), 1);
  EXPECT_LT(SecondsOf(Steady::now() - before), 1.0);
  close(fds[0]);
  close(fds[1]);
}

TEST(SleepUntilReady, DescriptorsByNumberEndItOnceOneOfThemIsReady) {
  int empty[2];
  int full[2];
  ASSERT_EQ(pipe(empty), 0);
  ASSERT_EQ(pipe(full), 0);
  ASSERT_EQ(write(full[1], "k", 1), 1);
  // The write end of a pipe whose buffer is full has no room.
  int no_room[2];
  ASSERT_EQ(pipe(no_room), 0);
  // Non-blocking, so the loop below ends with a failed write once the pipe is full instead of
  // blocking forever.
  fcntl(no_room[1], F_SETFL, fcntl(no_room[1], F_GETFL) | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(no_room[1], block.data(), block.size()) > 0) {
  }
  struct Case {
    const char* what;
    int readable[2];  // -1: none
    int writable;
    int ready;
  };
  // `ready` counts descriptors: in "both", the byte in full[0] and the room in empty[1] make 2. No
  // case reads or writes, so the pipes stay as they are for the next.
  const Case cases[] = {
      {"nothing to wait on", {-1, -1}, -1, 0},
      {"nothing to read, no room", {empty[0], -1}, no_room[1], 0},
      {"one to read", {empty[0], full[0]}, -1, 1},
      {"room to write", {-1, empty[0]}, empty[1], 1},
      {"both", {full[0], -1}, empty[1], 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SleepUntilReady({c.readable[0], c.readable[1]}, c.writable, 0.05), c.ready);
  }
  EXPECT_EQ(SleepUntilReady({}, -1, 0.05), 0);
  for (int fd : {empty[0], empty[1], full[0], full[1], no_room[0], no_room[1]}) close(fd);
}

TEST(IsTerminal, ATerminalIsOneAndAPipeOrNoDescriptorIsNot) {
  testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_TRUE(IsTerminal(pty.slave()));
  EXPECT_FALSE(IsTerminal(fds[0]));
  EXPECT_FALSE(IsTerminal(-1));
  close(fds[0]);
  close(fds[1]);
}

TEST(LastCallError, IsTheTextOfTheErrnoTheLastFailedCallLeft) {
  errno = 0;
  EXPECT_EQ(std::fopen("/nonexistent-directory/file", "r"), nullptr);
  EXPECT_EQ(LastCallError(), "No such file or directory");
  errno = ENOSPC;
  EXPECT_EQ(LastCallError(), std::strerror(ENOSPC));
}

}  // namespace
}  // namespace door::platform
