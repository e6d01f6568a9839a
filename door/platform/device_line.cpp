#include "door/platform/device_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "door/platform/carrier_sense.h"
#include "door/platform/line_device.h"
#include "door/platform/process.h"
#include "door/platform/tty_settings.h"

namespace door::platform {
namespace {

using Steady = std::chrono::steady_clock;

// One read's worth of received bytes; the kernel holds the rest.
constexpr size_t kReceiveSize = 4096;
// Output is gathered and written in blocks of this size, as a UART's transmit
// buffer would, so a large art file costs one write per block, not per byte.
// A tty's block stays small: what is gathered goes out at the line's speed,
// and a caller who stops the art waits for it.
constexpr size_t kSendBlock = 4096;
// A socket (or a pipe) takes far more at once than a tty, and sends it at
// the network's speed: its blocks are as large as its kernel buffer takes
// in one call, so art costs a write per block of this size.
constexpr size_t kSocketSendBlock = 64 * 1024;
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

// Whether a tty whose read gave 0 has been hung up. Set for reads that never
// wait (VMIN 0, VTIME 0), a live tty also answers 0 when nothing has come,
// O_NONBLOCK or not; only poll tells the two apart.
bool HungUp(int fd) {
  pollfd pfd{fd, 0, 0};
  return poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

class DeviceLine final : public CallerLine {
 public:
  explicit DeviceLine(LineName line) : line_(std::move(line)) {}
  ~DeviceLine() override { ClosePort(); }

  LineOpened OpenPort(const LineRequest& request) override;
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
    carrier_.Restart();
    next_read_ = {};
    if (device_.read_fd >= 0 && out_size_ != 0) WriteOut(std::nullopt);
  }
  // Still the line's once it has gone: ready for good then, so the pass
  // after the one that found the loss comes at once and acts on it.
  int WaitFd() const override { return device_.read_fd; }
  double SecondsUntilLook() const override {
    if (device_.read_fd < 0) return kNoDeadline;
    // Bytes read in while output waited for room are off the descriptor
    // already: nothing would wake the wait for them.
    if (in_head_ != in_tail_) return 0;
    return carrier_.SecondsUntilProbe();
  }

 private:
  std::string SetUp(const LineRequest& request);
  void Detach();
  void Fill();
  // CarrierLost for an open line, cheap enough to ask before every byte.
  inline bool CarrierLostCached();
  void LookAtLine();
  bool GoneNow();
  void WriteOut(std::optional<Steady::time_point> deadline);
  bool WaitForRoom(std::optional<Steady::time_point> deadline);
  void DrainKernel(Steady::time_point deadline);

  const LineName line_;
  LineDevice device_;
  bool have_original_ = false;
  termios original_{};
  CarrierSense carrier_;
  Steady::time_point next_read_{};  // an empty line is read again from then on
  int carrier_mode_ = 0;

  uint8_t in_[kReceiveSize] = {};
  size_t in_head_ = 0;
  size_t in_tail_ = 0;
  // Gathered output, written when a block is full and at every flush.
  char out_[kSocketSendBlock] = {};
  size_t out_size_ = 0;
  size_t block_ = kSendBlock;  // kSocketSendBlock on a line that is no tty
  // When the line last stopped taking output, while it takes none.
  std::optional<Steady::time_point> stalled_since_;
  // The door gave up waiting for this line: output is dropped until the
  // line takes a byte again, and closing does not wait for it.
  bool given_up_ = false;
};

LineOpened DeviceLine::OpenPort(const LineRequest& request) {
  // The line was named when the driver was made; Linux picks the interrupt
  // line itself, and there is no FOSSIL here.
  ClosePort();
  if (line_.kind == LineName::Kind::kNone) return {};  // output goes nowhere, the carrier is there
  std::string failure = OpenLineDevice(line_, device_);
  if (failure.empty()) failure = SetUp(request);
  if (!failure.empty()) Detach();
  return {failure};
}

std::string DeviceLine::SetUp(const LineRequest& request) {
  const int tty = device_.tty_fd;
  block_ = tty < 0 ? kSocketSendBlock : kSendBlock;
  if (tty < 0) {
    // A socket or a pipe: no settings, the far end is the carrier.
    carrier_.Start(-1, device_.read_fd, device_.write_fd, false);
    return {};
  }
  std::string failure = SaveTtySettings(tty, device_.name, original_);
  if (!failure.empty()) return failure;
  have_original_ = true;
  const bool modem_lines = HasModemLines(tty);
  LineRequest asked = request;
  // Decided by what the line is: only a serial port has a modem or a
  // caller's terminal at the far end that takes XON/XOFF or RTS/CTS as flow
  // control, and the bytes' framing. A pseudo-terminal carries whole bytes
  // and keeps CS8 and no parity whatever it is given.
  if (IsPseudoTerminal(tty)) {
    asked.data_bits = 8;
    asked.parity = 0;
    asked.flow_control = 0;
  }
  failure = ApplyRawSettings(tty, device_.name, original_, asked, modem_lines);
  if (!failure.empty()) return failure;
  RaiseDtrAndRts(tty);
  carrier_.Start(tty, device_.read_fd, device_.write_fd, modem_lines);
  return {};
}

void DeviceLine::ClosePort() {
  if (device_.read_fd >= 0 && !given_up_) {
    const Steady::time_point deadline = Steady::now() + kCloseLimit;
    WriteOut(deadline);
    DrainKernel(deadline);
  }
  Detach();
}

void DeviceLine::Detach() {
  if (have_original_) RestoreTtySettings(device_.tty_fd, original_);
  CloseLineDevice(device_);
  have_original_ = false;
  carrier_.Stop();
  in_head_ = in_tail_ = 0;
  out_size_ = 0;
  stalled_since_.reset();
  given_up_ = false;
}

// Reads what the kernel holds into the free part of the receive buffer.
void DeviceLine::Fill() {
  if (carrier_.Gone()) return;
  if (in_head_ == in_tail_) in_head_ = in_tail_ = 0;
  if (in_head_ > 0) {
    std::memmove(in_, in_ + in_head_, in_tail_ - in_head_);
    in_tail_ -= in_head_;
    in_head_ = 0;
  }
  if (in_tail_ == kReceiveSize) return;
  for (;;) {
    const ssize_t n = read(device_.read_fd, in_ + in_tail_, kReceiveSize - in_tail_);
    if (n > 0) {
      in_tail_ += static_cast<size_t>(n);
      return;
    }
    if (n == 0) {
      // End of input on a socket or a pipe: the caller has gone. On a tty it
      // is as often a quiet line.
      if (!device_.read_is_tty || HungUp(device_.read_fd)) carrier_.MarkLost();
      return;
    }
    if (errno == EINTR) continue;
    // EAGAIN is a quiet line, never a lost caller.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    carrier_.MarkLost();  // EIO, ECONNRESET: the line is gone
    return;
  }
}

bool DeviceLine::DataWaiting() {
  if (device_.read_fd < 0) return false;
  if (in_head_ == in_tail_) {
    const Steady::time_point now = Steady::now();
    if (now < next_read_) return false;
    Fill();
    if (in_head_ == in_tail_) next_read_ = now + kEmptyReadPause;
  }
  return in_head_ < in_tail_;
}

uint8_t DeviceLine::ReadByte() {
  if (!DataWaiting()) return 0;
  return in_[in_head_++];
}

// Looks at the line now, and reads what a going far end sent first.
void DeviceLine::LookAtLine() {
  if (carrier_.LookNow() == CarrierSense::Look::kReadFirst) Fill();
}

bool DeviceLine::CarrierLost() {
  if (device_.read_fd < 0) return false;
  return CarrierLostCached();
}

bool DeviceLine::CarrierLostCached() {
  if (carrier_.Due()) LookAtLine();
  return carrier_.Lost();
}

// Whether a wait for a backed-up line should end: the caller is gone, by
// the carrier (whatever the carrier mode) or by a hang-up signal.
bool DeviceLine::GoneNow() {
  if (HangupSignalled()) return true;
  LookAtLine();
  return carrier_.Lost();
}

void DeviceLine::WriteOut(std::optional<Steady::time_point> deadline) {
  // What the line takes leaves the front of the buffer at once, so the
  // buffer always holds exactly what is still to go, whatever a watch that
  // runs during a wait sends or drops meanwhile.
  while (out_size_ != 0 && !carrier_.Gone()) {
    const ssize_t n = device_.write_is_socket
                          ? send(device_.write_fd, out_, out_size_, MSG_NOSIGNAL)
                          : write(device_.write_fd, out_, out_size_);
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
    carrier_.MarkLost();  // EIO, EPIPE, ECONNRESET: the caller is gone
  }
  // What a gone caller did not take is dropped, and so is what the door
  // gave up waiting for.
  out_size_ = 0;
}

// One slice of a wait for a line that takes nothing: false when the wait
// should end (the caller gone, the close limit reached, the watches giving
// up). The caller's bytes are read meanwhile, so an XON or a key behind a
// full input queue is never stuck there, and the prompts see what was typed.
bool DeviceLine::WaitForRoom(std::optional<Steady::time_point> deadline) {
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
    if (out_size_ == 0 || carrier_.Gone()) return false;
  }
  pollfd fds[2] = {{device_.write_fd, POLLOUT, 0}, {device_.read_fd, 0, 0}};
  // Input only while there is room for it, or the wait would never sleep.
  const bool room = in_tail_ - in_head_ < kReceiveSize;
  nfds_t count = 1;
  if (device_.read_fd != device_.write_fd) {
    if (room) fds[1].events = POLLIN;
    count = 2;
  } else if (room) {
    fds[0].events |= POLLIN;
  }
  if (poll(fds, count, kWaitSliceMs) <= 0) return true;
  const short out_events = fds[0].revents;
  const short in_events = device_.read_fd == device_.write_fd ? fds[0].revents : fds[1].revents;
  if ((in_events & POLLIN) != 0) Fill();
  if ((out_events & POLLOUT) == 0 && (out_events & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    if ((in_events & POLLIN) == 0) carrier_.MarkLost();  // the line went while we waited
  }
  return !carrier_.Gone();
}

// Waits, within the close limit, until the kernel has sent what it holds,
// so restoring the line's old speed does not garble the last bytes.
void DeviceLine::DrainKernel(Steady::time_point deadline) {
  if (device_.tty_fd < 0) return;
  for (;;) {
    int queued = 0;
    if (ioctl(device_.write_fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
      return;  // not a tty, or empty
    if (GoneNow() || Steady::now() >= deadline) return;
    pollfd none{-1, 0, 0};
    (void)poll(&none, 1, 10);
  }
}

bool DeviceLine::SendByte(uint8_t byte) {
  if (device_.read_fd < 0) return true;  // no line: the byte goes nowhere
  if (carrier_mode_ != 0 && CarrierLostCached()) return false;
  out_[out_size_++] = static_cast<char>(byte);
  if (out_size_ == block_) WriteOut(std::nullopt);
  return true;
}

size_t DeviceLine::SendBytes(std::string_view bytes) {
  if (device_.read_fd < 0) return bytes.size();  // no line: the bytes go nowhere
  size_t done = 0;
  while (done < bytes.size()) {
    // The carrier can only change when the line is looked at, which the
    // question itself does now and then, or when a block is written: one
    // question per piece answers for every byte in it.
    if (carrier_mode_ != 0 && CarrierLostCached()) break;
    const size_t piece = std::min(block_ - out_size_, bytes.size() - done);
    std::memcpy(out_ + out_size_, bytes.data() + done, piece);
    out_size_ += piece;
    done += piece;
    if (out_size_ == block_) WriteOut(std::nullopt);
  }
  return done;
}

void DeviceLine::SetDtr(int on) {
  carrier_.SetDtr(on != 0);
}

int DeviceLine::ModemStatus() {
  if (device_.read_fd < 0) return 0;
  // Without modem lines only "the far end is there" is known.
  if (!carrier_.ModemLines()) return CarrierLost() ? 0 : 0x80;
  return carrier_.ModemStatus();
}

}  // namespace

std::unique_ptr<CallerLine> MakeDeviceLine(LineName line) {
  return std::make_unique<DeviceLine>(std::move(line));
}

}  // namespace door::platform
