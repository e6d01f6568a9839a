#include "door/platform/carrier_sense.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace door::platform {
namespace {

using Steady = std::chrono::steady_clock;

// The carrier is read at most this often: the door asks before every byte or
// block it sends, and a system call each time would cost more than the
// sending.
constexpr auto kCacheTime = std::chrono::milliseconds(5);
// Even reading the clock costs more than gathering a byte, so it is read once
// in this many questions. Every wait flushes the line first, which starts the
// count and the cache again (Restart): the first question after a wait
// always looks at the line, and during output the reading is late by at most
// this many questions' work.
constexpr int kQuestionsPerClock = 64;

}  // namespace

bool HasModemLines(int fd) {
  int lines = 0;
  return ioctl(fd, TIOCMGET, &lines) == 0;
}

void RaiseDtrAndRts(int fd) {
  int up = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(fd, TIOCMBIS, &up);
}

int ModemStatusByte(int lines_now, int lines_before) {
  const int changed = lines_now ^ lines_before;
  int status = 0;
  if (lines_now & TIOCM_CAR) status |= 0x80;
  if (lines_now & TIOCM_RNG) status |= 0x40;
  if (lines_now & TIOCM_DSR) status |= 0x20;
  if (lines_now & TIOCM_CTS) status |= 0x10;
  if (changed & TIOCM_CAR) status |= 0x08;
  // Ring counts when it ends, as a UART reports it.
  if ((lines_before & TIOCM_RNG) && !(lines_now & TIOCM_RNG)) status |= 0x04;
  if (changed & TIOCM_DSR) status |= 0x02;
  if (changed & TIOCM_CTS) status |= 0x01;
  return status;
}

void CarrierSense::Start(int tty_fd, int read_fd, int write_fd, bool modem_lines) {
  Stop();
  tty_fd_ = tty_fd;
  read_fd_ = read_fd;
  write_fd_ = write_fd;
  modem_lines_ = modem_lines;
  if (modem_lines_) {
    int lines = 0;
    if (ioctl(tty_fd_, TIOCMGET, &lines) == 0) last_status_lines_ = lines;
    dcd_low_ = (lines & TIOCM_CAR) == 0;
  }
  // A tty's lines were just looked at; a socket or a pipe is looked at on
  // the first question.
  if (tty_fd_ >= 0) next_look_ = Steady::now() + kCacheTime;
}

bool CarrierSense::Due() {
  if (lost_ || --questions_until_clock_ > 0) return false;
  questions_until_clock_ = kQuestionsPerClock;
  return Steady::now() >= next_look_;
}

CarrierSense::Look CarrierSense::LookNow() {
  next_look_ = Steady::now() + kCacheTime;
  if (lost_) return Look::kDone;
  if (!modem_lines_) return LookAtFarEnd();
  int lines = 0;
  if (ioctl(tty_fd_, TIOCMGET, &lines) == 0) {
    dcd_low_ = (lines & TIOCM_CAR) == 0;
  } else if (errno != EINTR) {
    lost_ = true;  // a hung-up tty answers EIO
  }
  return Look::kDone;
}

CarrierSense::Look CarrierSense::LookAtFarEnd() {
  pollfd fds[2] = {{read_fd_, POLLIN | POLLRDHUP, 0}, {write_fd_, 0, 0}};
  const nfds_t count = write_fd_ != read_fd_ ? 2 : 1;
  if (poll(fds, count, 0) <= 0) return Look::kDone;  // nothing to say, or a signal: ask again
  if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    lost_ = true;
    return Look::kDone;
  }
  const short events = fds[0].revents;
  if ((events & POLLNVAL) != 0) {
    lost_ = true;
    return Look::kDone;
  }
  if ((events & (POLLHUP | POLLERR | POLLRDHUP)) == 0) return Look::kDone;
  // The far end has gone or is going. What it sent before it went is read
  // first; the read that meets the end (0, EIO, ECONNRESET) marks the loss.
  if ((events & POLLIN) != 0) return Look::kReadFirst;
  lost_ = true;
  return Look::kDone;
}

void CarrierSense::SetDtr(bool on) const {
  if (tty_fd_ < 0) return;
  int dtr = TIOCM_DTR;
  (void)ioctl(tty_fd_, on ? TIOCMBIS : TIOCMBIC, &dtr);
}

int CarrierSense::ModemStatus() {
  int lines = 0;
  if (ioctl(tty_fd_, TIOCMGET, &lines) != 0) return 0;
  const int status = ModemStatusByte(lines, last_status_lines_);
  last_status_lines_ = lines;
  return status;
}

}  // namespace door::platform
