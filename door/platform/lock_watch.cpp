#include "door/platform/lock_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "door/platform/process.h"

namespace door::platform {
namespace {

// A close by a holder (the nodes open the file read-only, another program
// may open it for writing), and the file taken from its name: the waiter
// then tries the file that bears the name now.
constexpr uint32_t kWakeEvents =
    IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW;

// Reads that take what came before a try: the kernel queues at most some
// thousands of events, and a crowd that keeps closing the file while this
// one drains could keep it reading forever.
constexpr int kMostReads = 16;

}  // namespace

LockWatch::LockWatch(std::string path) : path_(std::move(path)) {
  Rearm();
}

bool LockWatch::Rearm() {
  bool came = false;
  if (!inotify_) {
    inotify_ = FileHandle(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  } else {
    alignas(inotify_event) char events[4096];
    for (int reads = 0; reads < kMostReads; ++reads) {
      const ssize_t got = read(inotify_.fd(), events, sizeof events);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // EAGAIN: everything is taken
      came = true;
    }
  }
  if (!inotify_) return came;
  // The same file keeps its watch; a file that has replaced it gets one,
  // and the old one's goes (its closes no longer matter).
  const int wd = inotify_add_watch(inotify_.fd(), path_.c_str(), kWakeEvents);
  if (watch_ && wd != wd_) inotify_rm_watch(inotify_.fd(), wd_);
  watch_ = wd >= 0;
  wd_ = wd;
  return came;
}

bool LockWatch::Wait(double seconds) {
  pollfd ready{WaitFd(), POLLIN, 0};
  (void)SleepUntilReady(&ready, ready.fd >= 0 ? 1 : 0, seconds);
  return Rearm();
}

}  // namespace door::platform
