/*
 * Checks WriteAll, and the console that writes to standard output, against real pipes. Pattern
 * supplies the bytes, and Pipe owns both ends so that a test can fill, drain or close either one.
 * ReadAll returns only at end of file, so a test closes every write end before it waits for the
 * result.
 */
#include "door/platform/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "door/platform/console_device.h"

namespace door::platform {
namespace {

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // i * 7 alone repeats every 256 bytes; i / 251 shifts later blocks (byte 0 is 0, byte 256 is 1),
  // so a lost or repeated block shows.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  // The -1 keeps the destructor from closing the descriptor a second time.
  void CloseRead() {
    if (fds_[0] >= 0) close(fds_[0]);
    fds_[0] = -1;
  }
  void CloseWrite() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything until the write end is closed.
  std::string ReadAll() const {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<size_t>(n));
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(WriteAll, FinishesOnANonBlockingDescriptorThatFillsUp) {
  // A pipe holds 64 KiB: a megabyte must wait for the reader many times.
  Pipe p;
  fcntl(p.write_end(), F_SETFL, fcntl(p.write_end(), F_GETFL) | O_NONBLOCK);
  const std::string bytes = Pattern(1 << 20);
  std::string received;
  // Must drain while WriteAll runs, or the full pipe would stall it into returning false.
  std::thread reader([&] { received = p.ReadAll(); });
  EXPECT_TRUE(WriteAll(p.write_end(), bytes));
  p.CloseWrite();
  reader.join();
  EXPECT_TRUE(received == bytes) << "received " << received.size() << " bytes";
}

TEST(WriteAll, GivesUpOnADescriptorThatStaysFull) {
  Pipe p;
  fcntl(p.write_end(), F_SETFL, fcntl(p.write_end(), F_GETFL) | O_NONBLOCK);
  EXPECT_FALSE(WriteAll(p.write_end(), Pattern(1 << 20), 0.2));
}

TEST(WriteAll, GivesUpWhenTheReaderIsGone) {
  // By default SIGPIPE would kill the test before write could return EPIPE.
  signal(SIGPIPE, SIG_IGN);  // as the door runs
  Pipe p;
  p.CloseRead();
  EXPECT_FALSE(WriteAll(p.write_end(), "abc"));
  EXPECT_FALSE(WriteAll(-1, "abc"));
}

TEST(WriteAll, NothingToWriteIsDone) {
  EXPECT_TRUE(WriteAll(-1, ""));
}

TEST(StdoutConsole, WritesBytesUnchangedToStandardOutput) {
  Pipe p;
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_GE(dup2(p.write_end(), STDOUT_FILENO), 0);
  const std::string bytes = std::string("\x1b[0;32m\r\n\x00\xff\x0c", 9) + "text";
  StdoutConsole console;
  console.Write(bytes);
  // Also drops standard output's copy of the write end, without which ReadAll would never finish.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  p.CloseWrite();
  EXPECT_EQ(p.ReadAll(), bytes);
}

}  // namespace
}  // namespace door::platform
