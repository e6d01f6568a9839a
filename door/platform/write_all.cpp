#include "door/platform/write_all.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "door/platform/clock.h"

namespace door::platform {
bool WriteAll(int fd, std::string_view bytes, double stall_seconds) {
  double stalled_since = -1;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      stalled_since = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone set O_NONBLOCK on a description we share (a terminal's
      // standard input and output are one): wait for room, not forever.
      const double now = MonotonicSeconds();
      if (stalled_since < 0) stalled_since = now;
      const double left = stall_seconds - (now - stalled_since);
      if (left <= 0) return false;
      pollfd pfd{fd, POLLOUT, 0};
      const int ms = static_cast<int>(left * 1000.0) + 1;
      if (poll(&pfd, 1, ms < 100 ? ms : 100) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;  // a write of 0, EIO, EPIPE: the other side is gone
  }
  return true;
}

}  // namespace door::platform
