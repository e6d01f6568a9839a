#include "testing/foreign_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace door::testing {

ForeignLock::ForeignLock(const std::string& path, int open_flags) {
  int go[2], ready[2];
  if (pipe(go) != 0) return;
  if (pipe(ready) != 0) {
    close(go[0]);
    close(go[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(go[1]);
    close(ready[0]);
    // Only the two pipe ends stay. A copy of any other descriptor of the
    // test's (a lock file's, which a door's queue thread may be about to
    // lock) would hold that lock for as long as this child lives, and the
    // lock taken below could then wait for it forever.
    const unsigned low = static_cast<unsigned>(std::min(go[0], ready[1]));
    const unsigned high = static_cast<unsigned>(std::max(go[0], ready[1]));
    if (low > 3) close_range(3, low - 1, 0);
    if (high > low + 1) close_range(low + 1, high - 1, 0);
    close_range(high + 1, ~0U, 0);
    const int fd = open(path.c_str(), open_flags, 0644);
    char byte = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(go[0], &byte, 1);  // the end of the pipe: let go
    _exit(0);
  }
  close(go[0]);
  close(ready[1]);
  go_ = go[1];
  char byte = 0;
  held_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
  close(ready[0]);
}

ForeignLock::~ForeignLock() {
  Release();
}

void ForeignLock::Release() {
  if (go_ >= 0) close(go_);
  go_ = -1;
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  pid_ = -1;
  held_ = false;
}

ReleaseSoon::ReleaseSoon(ForeignLock& lock)
    : thread_([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        lock.Release();
      }) {}

ReleaseSoon::~ReleaseSoon() {
  thread_.join();
}

}  // namespace door::testing
