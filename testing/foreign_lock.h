// Another process holding the nodes' lock on a file, as a node in the middle
// of a save (or anyone who may read the file) holds it, until told to let go.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>

namespace door::testing {

class ForeignLock {
 public:
  // `open_flags`: how the other process opens the file (O_RDONLY is
  // enough to take the lock).
  ForeignLock(const std::string& path, int open_flags);
  ~ForeignLock();
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

  bool held() const { return held_; }
  void Release();

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool held_ = false;
};

// Lets go of `lock` from a thread of its own a moment after its making,
// while the test's own thread waits for the lock (or before the wait has
// begun, should that thread be slow); joined when it goes.
class ReleaseSoon {
 public:
  explicit ReleaseSoon(ForeignLock& lock);
  ~ReleaseSoon();
  ReleaseSoon(const ReleaseSoon&) = delete;
  ReleaseSoon& operator=(const ReleaseSoon&) = delete;

 private:
  std::thread thread_;
};

}  // namespace door::testing
