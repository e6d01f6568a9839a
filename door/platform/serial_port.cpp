#include "door/platform/serial_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "door/platform/line_name.h"
#include "door/platform/process.h"
#include "door/platform/telnet_line.h"

namespace door::platform {
namespace {

using Steady = std::chrono::steady_clock;

// The I/O base addresses of COM1 ... COM4; a door may name a port by either.
constexpr int kBaseAddress[4] = {
    0x3F8,  // COM1
    0x2F8,  // COM2
    0x3E8,  // COM3
    0x2E8,  // COM4
};

struct LineSpeed {
  int32_t bps;
  speed_t code;
};

// The speeds a serial line can be set to: those a UART reaches with a whole
// divisor of 115200 that a door may ask for.
constexpr LineSpeed kSpeeds[] = {
    {300, B300},        // divisor 384
    {600, B600},        // divisor 192
    {1200, B1200},      // divisor 96
    {1800, B1800},      // divisor 64
    {2400, B2400},      // divisor 48
    {4800, B4800},      // divisor 24
    {9600, B9600},      // divisor 12
    {19200, B19200},    // divisor 6
    {38400, B38400},    // divisor 3
    {57600, B57600},    // divisor 2
    {115200, B115200},  // divisor 1
};

// One read's worth of received bytes; the kernel holds the rest.
constexpr size_t kReceiveSize = 4096;
// Output is gathered and written in blocks of this size, as a UART's transmit
// buffer would, so a large art file costs one write per block, not per byte.
constexpr size_t kSendBlock = 4096;
// The carrier is read at most this often: the door asks before every byte or
// block it sends, and a system call each time would cost more than the
// sending.
constexpr auto kCarrierCacheTime = std::chrono::milliseconds(5);
// Even reading the clock costs more than gathering a byte, so it is read once
// in this many questions. Every wait flushes the line first, which starts the
// count and the cache again: the first question after a wait always looks at
// the line, and during output the reading is late by at most this many
// questions' work.
constexpr int kCarrierQuestionsPerClock = 64;
// After a read that found nothing the kernel is asked again only once this
// long has passed: the door asks for a key before every line of art it
// shows, and a system call per line costs more than sending the line. On a
// slow line a line takes longer than this, so every line still looks. Every
// wait flushes the line first, which makes the next question read, so a key
// that wakes a waiting door is read at once.
constexpr auto kEmptyReadPause = std::chrono::milliseconds(2);
// A backed-up line is waited on in slices of this length, the carrier looked
// at between them, so a caller who hangs up never leaves the door stuck.
constexpr int kWaitSliceMs = 100;
// Closing gives the line this long to take what is left; a line that is held
// off for longer loses it rather than holding the door.
constexpr auto kCloseLimit = std::chrono::seconds(2);
// A connect to the caller's server that has not gone through in this long
// will not: the package that started the door is waiting on the same host.
constexpr int kConnectLimitMs = 5000;

// Device numbers of pseudo-terminals: the masters (128-135) and slaves
// (136-143, /dev/pts/N) of /dev/ptmx, and the old BSD pairs.
constexpr unsigned kPtyMajorFirst = 128;
constexpr unsigned kPtyMajorLast = 143;
constexpr unsigned kBsdPtyMaster = 2;  // /dev/ptyXX
constexpr unsigned kBsdPtySlave = 3;   // /dev/ttyXX

int ComNumber(int port) {
  if (port >= 1 && port <= 4) return port;
  for (int i = 0; i < 4; ++i) {
    if (port == kBaseAddress[i]) return i + 1;
  }
  return 0;
}

std::optional<speed_t> SpeedCode(int32_t bps) {
  for (const LineSpeed& speed : kSpeeds) {
    if (speed.bps == bps) return speed.code;
  }
  return std::nullopt;
}

std::string Reason(const std::string& line, int error) {
  return line + ": " + std::strerror(error);
}

int SetAttrs(int fd, const termios& settings) {
  int rc;
  do {
    rc = tcsetattr(fd, TCSANOW, &settings);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

// Whether a tty whose read gave 0 has been hung up. Set for reads that never
// wait (VMIN 0, VTIME 0), a live tty also answers 0 when nothing has come,
// O_NONBLOCK or not; only poll tells the two apart.
bool HungUp(int fd) {
  pollfd pfd{fd, 0, 0};
  return poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The device under a caller's line, one named line: a tty, standard input
// and output, an inherited descriptor or a TCP connection the door makes.
class TtyLine final : public SerialDriver {
 public:
  explicit TtyLine(LineName line) : line_(std::move(line)) {}
  ~TtyLine() override { ClosePort(); }

  std::string OpenPort(int port, int16_t& irq, int data_bits, int parity, int32_t speed,
                       int flow_control, int use_fossil) override;
  void ClosePort() override;
  bool DataWaiting() override;
  uint8_t ReadByte() override;
  bool SendByte(uint8_t byte) override;
  size_t SendBytes(std::string_view bytes) override;
  void SetCarrierMode(int mode) override { carrier_mode_ = mode; }
  bool CarrierLost() override;
  void SetDtr(int on) override;
  int ModemStatus() override;
  // Every wait starts here, so the next questions look at the line itself:
  // a caller who typed or hung up during the wait is heard at once.
  void Flush() override {
    questions_until_clock_ = 0;
    next_probe_ = {};
    next_read_ = {};
    if (read_fd_ >= 0 && out_size_ != 0) WriteOut(std::nullopt);
  }
  int WaitFd() const override { return read_fd_; }

 private:
  std::string Attach();
  std::string AttachDescriptors(int in, int out);
  std::string Connect();
  std::string SetUp(int data_bits, int parity, int32_t speed, int flow_control);
  void Detach();
  void Fill();
  // CarrierLost for an open line, cheap enough to ask before every byte.
  inline bool CarrierLostCached();
  void Probe();
  void ProbeFarEnd();
  bool GoneNow();
  void WriteOut(std::optional<Steady::time_point> deadline);
  bool WaitForRoom(std::optional<Steady::time_point> deadline);
  void DrainKernel(Steady::time_point deadline);

  const LineName line_;
  std::string name_;
  int read_fd_ = -1;     // -1: no line open
  int write_fd_ = -1;    // the same as read_fd_ except for stdio
  int tty_fd_ = -1;      // the descriptor whose settings are ours, or -1 (a socket, a pipe)
  bool own_fd_ = false;  // opened here, so closed here
  bool read_is_tty_ = false;
  bool write_is_socket_ = false;  // sent with MSG_NOSIGNAL: a gone caller is EPIPE, not a signal
  int read_flags_ = -1;           // an inherited descriptor's file flags, put back at close
  int write_flags_ = -1;
  bool have_original_ = false;
  termios original_{};

  // How carrier is read is decided once, at open: DCD on a line with modem
  // lines, else whether the far end is still there.
  bool modem_lines_ = false;
  bool lost_ = false;     // the line is gone for good (hung up, closed, reset)
  bool dcd_low_ = false;  // the last DCD reading
  Steady::time_point next_probe_{};
  int questions_until_clock_ = 0;   // carrier questions left before the clock is read again
  Steady::time_point next_read_{};  // an empty line is read again from then on
  int carrier_mode_ = 0;
  int last_status_lines_ = 0;

  uint8_t in_[kReceiveSize] = {};
  size_t in_head_ = 0;
  size_t in_tail_ = 0;
  char out_[kSendBlock] = {};  // gathered output, written when full and at every flush
  size_t out_size_ = 0;
  // When the line last stopped taking output, while it takes none.
  std::optional<Steady::time_point> stalled_since_;
  // The door gave up waiting for this line: output is dropped until the
  // line takes a byte again, and closing does not wait for it.
  bool given_up_ = false;
};

std::string TtyLine::OpenPort(int port, int16_t& irq, int data_bits, int parity, int32_t speed,
                              int flow_control, int use_fossil) {
  // The line was named when the driver was made; Linux picks the interrupt
  // line itself, and there is no FOSSIL here.
  (void)port;
  (void)irq;
  (void)use_fossil;
  ClosePort();
  if (line_.kind == LineName::Kind::kNone) return {};  // output goes nowhere, the carrier is there
  std::string failure = Attach();
  if (failure.empty()) failure = SetUp(data_bits, parity, speed, flow_control);
  if (!failure.empty()) Detach();
  return failure;
}

std::string TtyLine::Attach() {
  name_ = line_.text;
  switch (line_.kind) {
    case LineName::Kind::kStdio:
      return AttachDescriptors(STDIN_FILENO, STDOUT_FILENO);
    case LineName::Kind::kDescriptor:
      return AttachDescriptors(line_.fd, line_.fd);
    case LineName::Kind::kTcp:
      return Connect();
    case LineName::Kind::kDevice:
      break;
    case LineName::Kind::kBad:
      return line_.problem;
    case LineName::Kind::kNone:
    case LineName::Kind::kDoor32:
      // Resolved before a driver is made: never opened as such.
      return name_ + ": not a line";
  }
  const int fd = open(line_.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Reason(name_, errno);
  read_fd_ = write_fd_ = fd;
  own_fd_ = true;
  termios probe{};
  if (tcgetattr(fd, &probe) != 0) {
    const int error = errno;
    return error == ENOTTY ? name_ + ": not a terminal" : Reason(name_, error);
  }
  tty_fd_ = fd;
  read_is_tty_ = true;
  write_is_socket_ = false;
  return {};
}

std::string TtyLine::AttachDescriptors(int in, int out) {
  if (fcntl(in, F_GETFD) < 0 || fcntl(out, F_GETFD) < 0) return Reason(name_, errno);
  if (line_.socket_only) {
    // A drop file that says "socket" about a descriptor that is none (a
    // tty, a file, a pipe the BBS left) names the wrong line: the caller
    // is not there.
    struct stat st {};
    if (fstat(in, &st) != 0) return Reason(name_, errno);
    if (!S_ISSOCK(st.st_mode)) return Reason(name_, ENOTSOCK);
    // Nor is a socket with nobody at the far end, such as a listener.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(in, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
      return Reason(name_, errno);
    }
  }
  read_fd_ = in;
  write_fd_ = out;
  own_fd_ = false;
  // The BBS's descriptors: their file flags go back as found at close.
  read_flags_ = fcntl(in, F_GETFL);
  write_flags_ = fcntl(out, F_GETFL);
  if (read_flags_ >= 0) (void)fcntl(in, F_SETFL, read_flags_ | O_NONBLOCK);
  if (write_flags_ >= 0) (void)fcntl(out, F_SETFL, write_flags_ | O_NONBLOCK);
  if (isatty(in)) {
    tty_fd_ = in;
  } else if (isatty(out)) {
    tty_fd_ = out;
  }
  read_is_tty_ = tty_fd_ >= 0 && tty_fd_ == read_fd_;
  struct stat st {};
  write_is_socket_ = fstat(write_fd_, &st) == 0 && S_ISSOCK(st.st_mode);
  return {};
}

// The connect-back line: the package listens on HOST:PORT for the door.
// Tried address by address, each within the connect limit.
std::string TtyLine::Connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(line_.host.c_str(), line_.port.c_str(), &hints, &found);
  if (lookup != 0) return name_ + ": " + gai_strerror(lookup);
  int error = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      const Steady::time_point deadline =
          Steady::now() + std::chrono::milliseconds(kConnectLimitMs);
      for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        rc = poll(&pfd, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (rc < 0 && errno == EINTR && !HangupSignalled()) continue;
        break;
      }
      if (rc > 0) {
        socklen_t length = sizeof error;
        rc = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
      } else {
        error = rc == 0 ? ETIMEDOUT : errno;
        rc = -1;
      }
    } else if (rc != 0) {
      error = errno;
    }
    if (rc == 0) {
      freeaddrinfo(found);
      read_fd_ = write_fd_ = fd;
      own_fd_ = true;
      read_is_tty_ = false;
      write_is_socket_ = true;
      return {};
    }
    (void)close(fd);
  }
  freeaddrinfo(found);
  return Reason(name_, error);
}

std::string TtyLine::SetUp(int data_bits, int parity, int32_t speed, int flow_control) {
  if (tty_fd_ < 0) return {};  // a socket or a pipe: no settings, the far end is the carrier
  if (tcgetattr(tty_fd_, &original_) != 0) return Reason(name_, errno);
  have_original_ = true;
  int lines = 0;
  modem_lines_ = ioctl(tty_fd_, TIOCMGET, &lines) == 0;

  termios raw = original_;
  // Decided by what the line is: only a serial port has a modem or a caller's
  // terminal at the far end that takes XON/XOFF or RTS/CTS as flow control.
  StageRawSettings(raw, data_bits, parity, IsPseudoTerminal(tty_fd_) ? 0 : flow_control,
                   modem_lines_);
  std::optional<speed_t> code;
  if (speed != 0) {
    code = SpeedCode(speed);
    if (!code) return name_ + ": speed " + std::to_string(speed) + " is not supported";
    cfsetispeed(&raw, *code);
    cfsetospeed(&raw, *code);
  }
  if (SetAttrs(tty_fd_, raw) != 0) return Reason(name_, errno);
  // tcsetattr succeeds when any part was taken: read back what the line got.
  termios taken{};
  if (tcgetattr(tty_fd_, &taken) != 0) return Reason(name_, errno);
  if (code && cfgetospeed(&taken) != *code) {
    return name_ + ": speed " + std::to_string(speed) + " was not taken";
  }

  // After the settings, so the modem sees DTR only on a line that is ready.
  // A pseudo-terminal has no such lines and says so; that is no failure.
  int up = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(tty_fd_, TIOCMBIS, &up);
  if (modem_lines_) {
    if (ioctl(tty_fd_, TIOCMGET, &lines) == 0) last_status_lines_ = lines;
    dcd_low_ = (lines & TIOCM_CAR) == 0;
  }
  next_probe_ = Steady::now() + kCarrierCacheTime;
  return {};
}

void TtyLine::ClosePort() {
  if (read_fd_ >= 0 && !given_up_) {
    const Steady::time_point deadline = Steady::now() + kCloseLimit;
    WriteOut(deadline);
    DrainKernel(deadline);
  }
  Detach();
}

void TtyLine::Detach() {
  if (have_original_) {
    // As found, except that closing must not hang up the call: the BBS
    // takes the caller back on the same line.
    termios back = original_;
    back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    (void)SetAttrs(tty_fd_, back);
  }
  if (own_fd_) {
    (void)close(read_fd_);
  } else {
    if (write_fd_ >= 0 && write_flags_ >= 0) (void)fcntl(write_fd_, F_SETFL, write_flags_);
    if (read_fd_ >= 0 && read_flags_ >= 0) (void)fcntl(read_fd_, F_SETFL, read_flags_);
  }
  name_.clear();
  read_fd_ = write_fd_ = tty_fd_ = -1;
  own_fd_ = read_is_tty_ = write_is_socket_ = false;
  read_flags_ = write_flags_ = -1;
  have_original_ = false;
  modem_lines_ = lost_ = dcd_low_ = false;
  last_status_lines_ = 0;
  in_head_ = in_tail_ = 0;
  out_size_ = 0;
  stalled_since_.reset();
  given_up_ = false;
}

// Reads what the kernel holds into the free part of the receive buffer.
void TtyLine::Fill() {
  if (lost_) return;
  if (in_head_ == in_tail_) in_head_ = in_tail_ = 0;
  if (in_head_ > 0) {
    std::memmove(in_, in_ + in_head_, in_tail_ - in_head_);
    in_tail_ -= in_head_;
    in_head_ = 0;
  }
  if (in_tail_ == kReceiveSize) return;
  for (;;) {
    const ssize_t n = read(read_fd_, in_ + in_tail_, kReceiveSize - in_tail_);
    if (n > 0) {
      in_tail_ += static_cast<size_t>(n);
      return;
    }
    if (n == 0) {
      // End of input on a socket or a pipe: the caller has gone. On a tty it
      // is as often a quiet line.
      if (!read_is_tty_ || HungUp(read_fd_)) lost_ = true;
      return;
    }
    if (errno == EINTR) continue;
    // EAGAIN is a quiet line, never a lost caller.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    lost_ = true;  // EIO, ECONNRESET: the line is gone
    return;
  }
}

bool TtyLine::DataWaiting() {
  if (read_fd_ < 0) return false;
  if (in_head_ == in_tail_) {
    const Steady::time_point now = Steady::now();
    if (now < next_read_) return false;
    Fill();
    if (in_head_ == in_tail_) next_read_ = now + kEmptyReadPause;
  }
  return in_head_ < in_tail_;
}

uint8_t TtyLine::ReadByte() {
  if (!DataWaiting()) return 0;
  return in_[in_head_++];
}

void TtyLine::Probe() {
  if (lost_) return;
  if (!modem_lines_) {
    ProbeFarEnd();
    return;
  }
  int lines = 0;
  if (ioctl(tty_fd_, TIOCMGET, &lines) == 0) {
    dcd_low_ = (lines & TIOCM_CAR) == 0;
  } else if (errno != EINTR) {
    lost_ = true;  // a hung-up tty answers EIO
  }
}

void TtyLine::ProbeFarEnd() {
  pollfd fds[2] = {{read_fd_, POLLIN | POLLRDHUP, 0}, {write_fd_, 0, 0}};
  const nfds_t count = write_fd_ != read_fd_ ? 2 : 1;
  if (poll(fds, count, 0) <= 0) return;  // nothing to say, or a signal: ask again next time
  if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    lost_ = true;
    return;
  }
  const short events = fds[0].revents;
  if ((events & POLLNVAL) != 0) {
    lost_ = true;
    return;
  }
  if ((events & (POLLHUP | POLLERR | POLLRDHUP)) == 0) return;
  // The far end has gone or is going. What it sent before it went is read
  // first; the read that meets the end (0, EIO, ECONNRESET) marks the loss.
  if ((events & POLLIN) != 0) {
    Fill();
  } else {
    lost_ = true;
  }
}

bool TtyLine::CarrierLost() {
  if (read_fd_ < 0) return false;
  return CarrierLostCached();
}

bool TtyLine::CarrierLostCached() {
  if (!lost_ && --questions_until_clock_ <= 0) {
    questions_until_clock_ = kCarrierQuestionsPerClock;
    const Steady::time_point now = Steady::now();
    if (now >= next_probe_) {
      next_probe_ = now + kCarrierCacheTime;
      Probe();
    }
  }
  return lost_ || dcd_low_;
}

// Whether a wait for a backed-up line should end: the caller is gone, by
// the carrier (whatever the carrier mode) or by a hang-up signal.
bool TtyLine::GoneNow() {
  if (HangupSignalled()) return true;
  next_probe_ = Steady::now() + kCarrierCacheTime;
  Probe();
  return lost_ || dcd_low_;
}

void TtyLine::WriteOut(std::optional<Steady::time_point> deadline) {
  // What the line takes leaves the front of the buffer at once, so the
  // buffer always holds exactly what is still to go, whatever a watch that
  // runs during a wait sends or drops meanwhile.
  while (out_size_ != 0 && !lost_) {
    const ssize_t n = write_is_socket_ ? send(write_fd_, out_, out_size_, MSG_NOSIGNAL)
                                       : write(write_fd_, out_, out_size_);
    if (n > 0) {
      const auto taken = static_cast<size_t>(n);
      std::memmove(out_, out_ + taken, out_size_ - taken);
      out_size_ -= taken;
      stalled_since_.reset();
      given_up_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      // The line is held off (XOFF, CTS low) or the far end reads slowly,
      // or not at all.
      if (!WaitForRoom(deadline)) break;
      continue;
    }
    lost_ = true;  // EIO, EPIPE, ECONNRESET: the caller is gone
  }
  // What a gone caller did not take is dropped, and so is what the door
  // gave up waiting for.
  out_size_ = 0;
}

// One slice of a wait for a line that takes nothing: false when the wait
// should end (the caller gone, the close limit reached, the watches giving
// up). The caller's bytes are read meanwhile, so an XON or a key behind a
// full input queue is never stuck there, and the prompts see what was typed.
bool TtyLine::WaitForRoom(std::optional<Steady::time_point> deadline) {
  if (GoneNow()) return false;
  const Steady::time_point now = Steady::now();
  if (!stalled_since_) stalled_since_ = now;
  if (deadline) {
    if (now >= *deadline) return false;
  } else {
    if (given_up_) return false;
    const double stalled = std::chrono::duration<double>(now - *stalled_since_).count();
    const LineStallCheck stall_check = CurrentLineStallCheck();
    if (stall_check && !stall_check(stalled)) {
      given_up_ = true;
      return false;
    }
    // The watch may have sent or dropped output, or heard the caller go.
    if (out_size_ == 0 || lost_) return false;
  }
  pollfd fds[2] = {{write_fd_, POLLOUT, 0}, {read_fd_, 0, 0}};
  // Input only while there is room for it, or the wait would never sleep.
  const bool room = in_tail_ - in_head_ < kReceiveSize;
  nfds_t count = 1;
  if (read_fd_ != write_fd_) {
    if (room) fds[1].events = POLLIN;
    count = 2;
  } else if (room) {
    fds[0].events |= POLLIN;
  }
  if (poll(fds, count, kWaitSliceMs) <= 0) return true;
  const short out_events = fds[0].revents;
  const short in_events = read_fd_ == write_fd_ ? fds[0].revents : fds[1].revents;
  if ((in_events & POLLIN) != 0) Fill();
  if ((out_events & POLLOUT) == 0 && (out_events & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    if ((in_events & POLLIN) == 0) lost_ = true;  // the line went while we waited
  }
  return !lost_;
}

// Waits, within the close limit, until the kernel has sent what it holds,
// so restoring the line's old speed does not garble the last bytes.
void TtyLine::DrainKernel(Steady::time_point deadline) {
  if (tty_fd_ < 0) return;
  for (;;) {
    int queued = 0;
    if (ioctl(write_fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;  // not a tty, or empty
    if (GoneNow() || Steady::now() >= deadline) return;
    pollfd none{-1, 0, 0};
    (void)poll(&none, 1, 10);
  }
}

bool TtyLine::SendByte(uint8_t byte) {
  if (read_fd_ < 0) return true;  // no line: the byte goes nowhere
  if (carrier_mode_ != 0 && CarrierLostCached()) return false;
  out_[out_size_++] = static_cast<char>(byte);
  if (out_size_ == kSendBlock) WriteOut(std::nullopt);
  return true;
}

size_t TtyLine::SendBytes(std::string_view bytes) {
  if (read_fd_ < 0) return bytes.size();  // no line: the bytes go nowhere
  size_t done = 0;
  while (done < bytes.size()) {
    // The carrier can only change when the line is looked at, which the
    // question itself does now and then, or when a block is written: one
    // question per piece answers for every byte in it.
    if (carrier_mode_ != 0 && CarrierLostCached()) break;
    const size_t piece = std::min(kSendBlock - out_size_, bytes.size() - done);
    std::memcpy(out_ + out_size_, bytes.data() + done, piece);
    out_size_ += piece;
    done += piece;
    if (out_size_ == kSendBlock) WriteOut(std::nullopt);
  }
  return done;
}

void TtyLine::SetDtr(int on) {
  if (tty_fd_ < 0) return;
  int dtr = TIOCM_DTR;
  (void)ioctl(tty_fd_, on ? TIOCMBIS : TIOCMBIC, &dtr);
}

int TtyLine::ModemStatus() {
  if (read_fd_ < 0) return 0;
  if (!modem_lines_) return CarrierLost() ? 0 : 0x80;  // only "the far end is there" is known
  int lines = 0;
  if (ioctl(tty_fd_, TIOCMGET, &lines) != 0) return 0;
  const int status = ModemStatusByte(lines, last_status_lines_);
  last_status_lines_ = lines;
  return status;
}

// The caller's line for whatever port the door opens: the name is read
// when the port opens, the device made for it, and the telnet layer put on
// it when the name asks for one. With no line open it behaves as port 0
// does: nothing waits, sends succeed, the carrier is there.
class CallerLine final : public SerialDriver {
 public:
  std::string OpenPort(int port, int16_t& irq, int data_bits, int parity, int32_t speed,
                       int flow_control, int use_fossil) override {
    ClosePort();
    LineName name = ParseLineName(PortDevice(port));
    if (name.kind == LineName::Kind::kDoor32) {
      const std::optional<Door32Line> given = GivenDoor32Line();
      if (!given) return "door32: no DOOR32.SYS was read";
      name = Door32LineName(*given);
    }
    if (name.kind == LineName::Kind::kBad) return name.problem;
    std::unique_ptr<SerialDriver> line = std::make_unique<TtyLine>(name);
    if (name.telnet) line = MakeTelnetLine(std::move(line));
    std::string failure =
        line->OpenPort(port, irq, data_bits, parity, speed, flow_control, use_fossil);
    if (!failure.empty()) return failure;
    line->SetCarrierMode(carrier_mode_);
    line_ = std::move(line);
    return {};
  }
  void ClosePort() override {
    if (line_) line_->ClosePort();
    line_.reset();
  }
  bool DataWaiting() override { return line_ && line_->DataWaiting(); }
  uint8_t ReadByte() override { return line_ ? line_->ReadByte() : 0; }
  bool SendByte(uint8_t byte) override { return !line_ || line_->SendByte(byte); }
  size_t SendBytes(std::string_view bytes) override {
    return line_ ? line_->SendBytes(bytes) : bytes.size();
  }
  void SetCarrierMode(int mode) override {
    carrier_mode_ = mode;
    if (line_) line_->SetCarrierMode(mode);
  }
  bool CarrierLost() override { return line_ && line_->CarrierLost(); }
  void SetDtr(int on) override {
    if (line_) line_->SetDtr(on);
  }
  int ModemStatus() override { return line_ ? line_->ModemStatus() : 0; }
  void Flush() override {
    if (line_) line_->Flush();
  }
  int WaitFd() const override { return line_ ? line_->WaitFd() : -1; }

 private:
  std::unique_ptr<SerialDriver> line_;
  int carrier_mode_ = 0;
};

}  // namespace

std::string PortDevice(int port) {
  const char* line = std::getenv("DOOR_LINE");
  if (line && *line) return line;
  // A door that read DOOR32.SYS takes its line from there.
  if (GivenDoor32Line()) return "door32";
  const int com = ComNumber(port);
  if (com == 0) return {};
  const std::string variable = "DOOR_COM" + std::to_string(com);
  const char* device = std::getenv(variable.c_str());
  if (device && *device) return device;
  return "/dev/ttyS" + std::to_string(com - 1);
}

std::unique_ptr<SerialDriver> MakeTtySerialDriver() {
  return std::make_unique<CallerLine>();
}

void StageRawSettings(termios& settings, int data_bits, int parity, int flow_control,
                      bool modem_lines) {
  // Every byte passes as sent: no echo, no line editing, no signals from
  // the caller's keys, no CR/LF translation either way.
  cfmakeraw(&settings);
  settings.c_cflag &=
      ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL | CLOCAL);
  switch (data_bits) {
    case 5:
      settings.c_cflag |= CS5;
      break;
    case 6:
      settings.c_cflag |= CS6;
      break;
    case 7:
      settings.c_cflag |= CS7;
      break;
    default:
      settings.c_cflag |= CS8;
      break;
  }
  if (parity == 1) settings.c_cflag |= PARENB | PARODD;
  if (parity == 2) settings.c_cflag |= PARENB;
  settings.c_cflag |= CREAD;
  // Without modem lines there is no DCD to wait for; with them, a dropped
  // DCD must hang the line up so the door hears of it.
  if (!modem_lines) settings.c_cflag |= CLOCAL;
  if (flow_control == 2 || flow_control == 3) settings.c_cflag |= CRTSCTS;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  if (flow_control == 1 || flow_control == 3) {
    settings.c_iflag |= IXON | IXOFF;
    settings.c_cc[VSTART] = 0x11;  // XON, Ctrl-Q
    settings.c_cc[VSTOP] = 0x13;   // XOFF, Ctrl-S
  }
  // A read returns at once with what is there.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
}

bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned number = major(st.st_rdev);
  return (number >= kPtyMajorFirst && number <= kPtyMajorLast) || number == kBsdPtyMaster ||
         number == kBsdPtySlave;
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

std::string MemoryLine::OpenPort(int port, int16_t& irq, int data_bits, int parity, int32_t speed,
                                 int flow_control, int use_fossil) {
  (void)irq;
  (void)use_fossil;
  opened_port = port;
  opened_speed = speed;
  opened_flow = flow_control;
  opened_data_bits = data_bits;
  opened_parity = parity;
  if (!open_error.empty()) return open_error;
  open = true;
  return {};
}

uint8_t MemoryLine::ReadByte() {
  if (input.empty()) return 0;
  const uint8_t byte = input.front();
  input.pop_front();
  return byte;
}

size_t MemoryLine::SendBytes(std::string_view bytes) {
  size_t done = 0;
  for (char byte : bytes) {
    if (send_failures > 0 || (carrier_mode != 0 && !carrier)) break;
    if (!SendByte(static_cast<uint8_t>(byte))) break;
    ++done;
  }
  return done;
}

bool MemoryLine::SendByte(uint8_t byte) {
  if (send_failures > 0) {
    --send_failures;
    return false;
  }
  if (carrier_mode != 0 && !carrier) return false;
  sent.push_back(static_cast<char>(byte));
  return true;
}

}  // namespace door::platform
