/*
 * Opens both ends of a pseudo-terminal and plays the caller on the master, which does not block,
 * so reads and writes poll against a deadline. Settings, flow control and the unread count go
 * through the test's own slave descriptor.
 */
#include "testing/pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace door::testing {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

Pty::Pty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // An early return leaves slave_ at -1, so ok() is false; the destructor still closes an opened
  // master.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* name = ptsname(master_);
  if (!name) return;
  path_ = name;
  (void)fcntl(master_, F_SETFL, O_NONBLOCK);
  slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
}

Pty::~Pty() {
  CloseMaster();
  if (slave_ >= 0) close(slave_);
}

void Pty::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

termios Pty::Settings() const {
  termios settings{};
  EXPECT_EQ(tcgetattr(slave_, &settings), 0);
  return settings;
}

void Pty::Apply(const termios& settings) const {
  EXPECT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
}

void Pty::Write(const std::string& bytes) const {
  size_t done = 0;
  const Steady::time_point limit = Steady::now() + 5s;
  while (done < bytes.size() && Steady::now() < limit) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      // No room, or an interrupted write: waits up to 10 ms, then tries the rest again.
      pollfd pfd{master_, POLLOUT, 0};
      (void)poll(&pfd, 1, 10);
    }
  }
}

std::string Pty::Read(size_t count, std::chrono::milliseconds limit) const {
  std::string bytes;
  const Steady::time_point end = Steady::now() + limit;
  char buffer[8192];
  while (bytes.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now()).count();
    if (left <= 0) break;
    pollfd pfd{master_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left decides.
    if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    // Capped at what is still wanted, so later bytes stay for the next Read.
    const size_t want = std::min(sizeof buffer, count - bytes.size());
    const ssize_t n = read(master_, buffer, want);
    if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
    // EAGAIN and EINTR are worth another try; end of file or another error ends the read with what
    // has come.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  return bytes;
}

bool Pty::Quiet(std::chrono::milliseconds wait) const {
  pollfd pfd{master_, POLLIN, 0};
  // Only a timeout counts as quiet: a hang-up or a failed poll gives false.
  return poll(&pfd, 1, static_cast<int>(wait.count())) == 0;
}

bool Pty::HoldOff() const {
  if (tcflow(slave_, TCOOFF) != 0) return false;
  const Steady::time_point end = Steady::now() + 1s;
  while (Steady::now() < end) {
    pollfd pfd{slave_, POLLOUT, 0};
    // The slave no longer being writable shows that the stop has taken effect; after one second
    // without that, the answer is false.
    if (poll(&pfd, 1, 0) == 0) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

void Pty::Release() const {
  EXPECT_EQ(tcflow(slave_, TCOON), 0);
}

int Pty::Unread() const {
  int count = -1;
  EXPECT_EQ(ioctl(slave_, FIONREAD, &count), 0);
  return count;
}

}  // namespace door::testing
