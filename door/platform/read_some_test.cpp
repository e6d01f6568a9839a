/*
 * Runs ReadSome on real pipes, a fresh one for each case, and compares kind, bytes and errno
 * together. Read turns a result into an Outcome and ExpectOutcome checks it, so a test also fails
 * on a stray error or leftover bytes. The last test shares a counter between a signal handler and
 * a sending thread to interrupt a read that is blocked.
 */
#include "door/platform/read_some.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace door::platform {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    CloseWrite();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  int read_end() const { return fds_[0]; }
  void Write(const std::string& bytes) const {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Setting -1 lets a test close the write end early without the destructor closing that number
  // again.
  void CloseWrite() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// What one ReadSome gave, its bytes as text.
struct Outcome {
  ReadResult::Kind kind;
  std::string bytes;
  int error;
};

Outcome Read(int fd, size_t size) {
  std::string buffer(size, '\0');
  const ReadResult r = ReadSome(fd, buffer.data(), size);
  // Cut to what was read, or to nothing for the other kinds, so the buffer's zero filling never
  // reaches a comparison.
  buffer.resize(r.kind == ReadResult::kBytes ? r.bytes : 0);
  return {r.kind, buffer, r.error};
}

void ExpectOutcome(const Outcome& got, ReadResult::Kind kind, const std::string& bytes, int error) {
  EXPECT_EQ(got.kind, kind);
  EXPECT_EQ(got.bytes, bytes);
  EXPECT_EQ(got.error, error);
}

TEST(ReadSome, TakesNoMoreThanTheBufferAndLeavesTheRest) {
  Pipe p;
  // The length 6 keeps the bytes after the NUL, and the literal is split because \xff would
  // otherwise take the c and d as hex digits.
  p.Write(
      std::string("ab\0\xff"
                  "cd",
                  6));
  ExpectOutcome(Read(p.read_end(), 4), ReadResult::kBytes, std::string("ab\0\xff", 4), 0);
  // Asks for 100 with 2 waiting: the read returns those 2 without waiting for more, though the
  // write end is still open.
  ExpectOutcome(Read(p.read_end(), 100), ReadResult::kBytes, "cd", 0);
}

TEST(ReadSome, TellsEachWayThatGivesNoBytes) {
  struct Case {
    const char* what;
    void (*prepare)(Pipe& p);
    int fd;  // -1: the pipe's read end
    size_t size;
    ReadResult::Kind kind;
    int error;
  };
  const Case cases[] = {
      {"the writer closed", [](Pipe& p) { p.CloseWrite(); }, -1, 16, ReadResult::kEnded, 0},
      {"non-blocking and empty",
       [](Pipe& p) { fcntl(p.read_end(), F_SETFL, fcntl(p.read_end(), F_GETFL) | O_NONBLOCK); }, -1,
       16, ReadResult::kNotReady, EAGAIN},
      {"no such descriptor", [](Pipe&) {}, 1 << 20, 16, ReadResult::kFailed, EBADF},
      {"a buffer of nothing, bytes waiting", [](Pipe& p) { p.Write("x"); }, -1, 0,
       ReadResult::kFailed, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe p;
    c.prepare(p);
    ExpectOutcome(Read(c.fd < 0 ? p.read_end() : c.fd, c.size), c.kind, "", c.error);
  }
}

TEST(ReadSome, ABufferOfNothingLeavesTheBytesForTheNextRead) {
  Pipe p;
  p.Write("x");
  ExpectOutcome(Read(p.read_end(), 0), ReadResult::kFailed, "", EINVAL);
  ExpectOutcome(Read(p.read_end(), 8), ReadResult::kBytes, "x", 0);
}

std::atomic<int> interruptions{0};
void CountInterruption(int) {
  interruptions.fetch_add(1);
}

TEST(ReadSome, AnInterruptedReadIsRetried) {
  // A handler without SA_RESTART: a signal that lands in the read makes
  // the kernel give EINTR, which ReadSome must not take for a failure.
  struct sigaction action {};
  struct sigaction saved {};
  action.sa_handler = CountInterruption;
  sigemptyset(&action.sa_mask);
  // Installed before the sender starts, as the default action of SIGUSR2 would end the test
  // process.
  ASSERT_EQ(sigaction(SIGUSR2, &action, &saved), 0);
  interruptions = 0;
  Pipe p;
  // Taken here because inside the lambda pthread_self would name the sender.
  const pthread_t reader = pthread_self();
  std::thread sender([&] {
    // Many signals, some of them while the read blocks; then the bytes.
    while (interruptions.load() < 20) {
      // Sent to the reading thread alone. The loop counts handler runs, not sends, since signals
      // that arrive while one is pending merge into it.
      pthread_kill(reader, SIGUSR2);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Written only after 20 handler runs, so until then the read has nothing to return and must
    // outlast the signals.
    p.Write("after");
  });
  const Outcome got = Read(p.read_end(), 16);
  sender.join();
  sigaction(SIGUSR2, &saved, nullptr);
  ExpectOutcome(got, ReadResult::kBytes, "after", 0);
}

}  // namespace
}  // namespace door::platform
