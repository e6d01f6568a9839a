// Writes to the sysop's side (the terminal the local screen is drawn on, the
// console device) that never wait: a terminal that stops reading must not
// hold the caller. O_NONBLOCK is never set on the descriptor the door was
// given for long: standard input and output of a terminal share one open
// file description with each other and with the programs that started the
// door. The terminal (or pipe) is opened once more for the door alone; where
// that cannot be done, the shared description is non-blocking only for the
// moment of each write, with signals held off meanwhile.
#pragma once

#include <cstddef>
#include <string_view>

namespace door::platform {

class NonBlockingOutput {
 public:
  // For `fd`, which stays the caller's to close. `reopen` false keeps to
  // the given descriptor (how a terminal that cannot be opened again is
  // written; for tests).
  explicit NonBlockingOutput(int fd, bool reopen = true);
  ~NonBlockingOutput();
  NonBlockingOutput(const NonBlockingOutput&) = delete;
  NonBlockingOutput& operator=(const NonBlockingOutput&) = delete;

  // Writes as much of `bytes` as the far end takes now and returns how
  // much that was: 0 when it takes nothing, or has gone (after which it is
  // not written to again).
  size_t Write(std::string_view bytes);
  // Writes all of `bytes` unless the far end takes nothing for `seconds`;
  // true when all went.
  bool WriteWithin(std::string_view bytes, double seconds);
  // The descriptor written to, for poll() and the restore on the way out.
  int fd() const { return fd_; }
  // Whether writes go to a descriptor of the door's own (no flag is ever
  // changed on the given one).
  bool OwnDescription() const { return own_ || already_nonblocking_; }

 private:
  int fd_ = -1;
  bool own_ = false;                  // opened here, closed here
  bool already_nonblocking_ = false;  // the given descriptor was non-blocking from the start
  bool socket_ = false;               // sent with MSG_DONTWAIT
  bool gone_ = false;                 // a write failed for good: nothing more is tried
};

}  // namespace door::platform
