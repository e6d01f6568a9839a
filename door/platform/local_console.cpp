#include "door/platform/local_console.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

#include "door/platform/clock.h"

namespace door::platform {
namespace {

// After a look at the sysop's keys that found none, the terminal and the
// viewers are looked at again only once this long has passed: the door
// asks for a key before every line of art it shows, and two system calls
// per line cost more than the line. A key typed during output is taken this
// much later at most; a wait always looks first (see LocalConsole::WaitFd).
constexpr double kEmptyLookPause = 0.002;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

LocalConsole::LocalConsole(Display* display, Keyboard* keyboard, MirrorServer* viewers)
    : display_(display), keyboard_(keyboard), viewers_(viewers) {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ >= 0 && viewers_ && viewers_->WaitFd() >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = viewers_->WaitFd();
    (void)epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, viewers_->WaitFd(), &event);
  }
  Track();
}

LocalConsole::~LocalConsole() {
  CloseFd(epoll_fd_);
}

void LocalConsole::Track() {
  const int fd = keyboard_ ? keyboard_->WaitFd() : -1;
  if (fd == key_fd_ || epoll_fd_ < 0) return;
  if (key_fd_ >= 0) (void)epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, key_fd_, nullptr);
  // A descriptor epoll refuses (a redirected file, always ready) is not
  // waited on; its keys are still read on every pass.
  key_fd_ = fd;
  if (fd >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    (void)epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
  }
}

void LocalConsole::Present(const codec::Frame& frame) {
  if (display_) display_->Present(frame);
  if (viewers_) viewers_->Present(frame);
}

std::string LocalConsole::ReadKey() {
  const double now = MonotonicSeconds();
  if (now < next_look_) return {};
  if (keyboard_) {
    std::string key = keyboard_->ReadKey();
    Track();
    if (!key.empty()) return key;
  }
  std::string key = viewers_ ? viewers_->ReadKey() : std::string();
  // Neither holds a finished key back once it says none: the terminal hands
  // out every key it has decoded, the viewers every key they queued. Only
  // a lone ESC waits, for a pause far longer than this one.
  if (key.empty()) next_look_ = now + kEmptyLookPause;
  return key;
}

int LocalConsole::WaitFd() const {
  // The door asks for the descriptor only to sleep on it, so whatever wakes
  // the sleep, or was waiting before it, is looked at on the next read.
  next_look_ = 0;
  if (epoll_fd_ >= 0) return epoll_fd_;
  return keyboard_ ? keyboard_->WaitFd() : -1;
}

double LocalConsole::SecondsUntilLook() const {
  return std::min(keyboard_ ? keyboard_->SecondsUntilLook() : kNoDeadline,
                  viewers_ ? viewers_->SecondsUntilLook() : kNoDeadline);
}

int LocalConsole::RoomWaitFd() const {
  // The viewers' room is in their own wait set.
  return display_ ? display_->RoomWaitFd() : -1;
}

}  // namespace door::platform
