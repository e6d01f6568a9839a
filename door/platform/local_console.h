// The sysop's side of the door as one display and one keyboard: the
// terminal and the mirror's viewers, merged. Shows and reads; it decides
// nothing about the caller.
#pragma once

#include <string>

#include "door/platform/keyboard.h"
#include "door/platform/machine.h"
#include "door/platform/mirror_server.h"

namespace door::platform {

// The sysop's side of the door as one display and one keyboard: the
// terminal (either may be null) and the viewers (may be null). Keys of the
// terminal come first. Its WaitFd covers the terminal and the viewers, so
// the door's single wait still sleeps on one descriptor. A read that finds
// no key makes the next ones skip the system calls for a moment, until the
// door asks for WaitFd to sleep on it.
class LocalConsole : public Display, public Keyboard {
 public:
  LocalConsole(Display* display, Keyboard* keyboard, MirrorServer* viewers);
  ~LocalConsole() override;
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;

  void Present(const codec::Frame& frame) override;
  std::string ReadKey() override;
  int WaitFd() const override;
  double SecondsUntilLook() const override;
  int RoomWaitFd() const override;

 private:
  // Keeps the wait set in step with the keyboard's descriptor, which a
  // terminal gives up when it goes away.
  void Track();
  Display* display_;
  Keyboard* keyboard_;
  MirrorServer* viewers_;
  int epoll_fd_ = -1;
  int key_fd_ = -1;
  // No look at the keys before this moment (monotonic seconds) after one
  // that found none; WaitFd, asked as a wait begins, clears it.
  mutable double next_look_ = 0;
};

}  // namespace door::platform
