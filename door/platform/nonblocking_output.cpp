#include "door/platform/nonblocking_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "door/platform/clock.h"

namespace door::platform {

NonBlockingOutput::NonBlockingOutput(int fd, bool reopen) : fd_(fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return;
  socket_ = S_ISSOCK(st.st_mode);
  const int flags = fcntl(fd, F_GETFL);
  // A regular file never holds a write up; a socket is told per send; a
  // descriptor the door opened non-blocking itself (DOOR_CONSOLE) is its own.
  if (S_ISREG(st.st_mode) || socket_ || (flags >= 0 && (flags & O_NONBLOCK) != 0)) {
    already_nonblocking_ = true;
    return;
  }
  if (!reopen || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return;
  // The same terminal or pipe, in an open file description of its own.
  // Never the controlling terminal: the door has one already, or must not
  // take one.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own;
  do {
    own = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (own < 0 && errno == EINTR);
  if (own < 0) return;
  struct stat again {};
  if (fstat(own, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino ||
      again.st_rdev != st.st_rdev) {
    close(own);  // not the same file after all
    return;
  }
  fd_ = own;
  own_ = true;
}

NonBlockingOutput::~NonBlockingOutput() {
  if (own_) close(fd_);
}

size_t NonBlockingOutput::Write(std::string_view bytes) {
  if (fd_ < 0 || gone_ || bytes.empty()) return 0;
  // Borrowing the shared description: non-blocking only for this write, and
  // no signal handler (a stop, above all) may run while it is.
  int flags = -1;
  sigset_t held, before;
  const bool borrow = !OwnDescription();
  if (borrow) {
    sigfillset(&held);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) (void)fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        socket_ ? send(fd_, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL)
                : write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: full for now. A write of 0, EIO, EPIPE: gone for good (a
    // hung-up terminal never comes back).
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) gone_ = true;
    break;
  }
  if (borrow) {
    if (flags >= 0) (void)fcntl(fd_, F_SETFL, flags);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  return done;
}

bool NonBlockingOutput::WriteWithin(std::string_view bytes, double seconds) {
  const double end = MonotonicSeconds() + seconds;
  while (!bytes.empty()) {
    bytes.remove_prefix(Write(bytes));
    if (bytes.empty()) break;
    if (gone_) return false;
    const double left = end - MonotonicSeconds();
    if (left <= 0) return false;
    pollfd pfd{fd_, POLLOUT, 0};
    const int ms = static_cast<int>(left * 1000.0) + 1;
    const int ready = poll(&pfd, 1, ms < 10 ? ms : 10);
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (pfd.revents & POLLOUT) == 0) return false;  // POLLHUP, POLLERR: gone
  }
  return true;
}

}  // namespace door::platform
