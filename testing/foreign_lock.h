// Another process holding the nodes' lock on a file, as a node in the middle
// of a save (or anyone who may read the file) holds it, until told to let go.
#pragma once

#include <sys/types.h>

#include <string>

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

}  // namespace door::testing
