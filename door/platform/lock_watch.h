// Wakes a wait for the lock between processes (files.h's FileLock) when its
// holder may have let go: a flock ends when its holder closes the file or
// ends, and the kernel tells of every close of the file (inotify). It says
// "try again", never that the lock is free, and takes nothing itself.
#pragma once

#include <string>

#include "door/platform/files.h"

namespace door::platform {

class LockWatch {
 public:
  // Watches the plain file at `path` (a link there is not followed). Where
  // no watch can be had (no such file yet, too many watches, a file system
  // that does not tell), it has no descriptor and the waiter's own bound
  // between tries stands; Rearm tries again.
  explicit LockWatch(std::string path);

  // Readable once the file was closed, moved or removed since the last
  // Rearm; -1 while there is no watch.
  int WaitFd() const { return watch_ ? inotify_.fd() : -1; }

  // Takes what came, and watches whatever file bears the name now (it may
  // have been replaced). Gives whether anything came. A waiter calls it
  // before each try, so a close after that try is never missed.
  bool Rearm();

  // For a program that waits on nothing else: sleeps until something came
  // (then Rearm) or `seconds` have passed, ended early by a signal as
  // process.h's sleep is. Gives whether something came.
  bool Wait(double seconds);

 private:
  std::string path_;
  FileHandle inotify_;
  bool watch_ = false;
  int wd_ = -1;
};

}  // namespace door::platform
