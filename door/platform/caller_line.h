// The caller's line as the door sees it: what the door asks of the line,
// whatever the line is (a serial port, a pseudo-terminal, a socket, standard
// input and output) and whatever layers sit on it (telnet, the caller's
// character set). Also the base of such a layer, and the door's say in how
// long output waits for a line that takes none. No I/O here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/platform/wake_deadlines.h"

namespace door::platform {

// What the door asks of the line when it opens it, as the drop file gives
// it: the port (1-4, a base address, or 0 for none), the interrupt line,
// data bits 5-8 (others 8), parity 0 none / 1 odd / 2 even, a speed in bits
// per second (0 keeps the line's own), flow control 0 none / 1 XON/XOFF /
// 2 RTS/CTS / 3 both, and whether to go through a FOSSIL.
struct LineRequest {
  int port = 0;
  int16_t irq = 0;
  int data_bits = 8;
  int parity = 0;
  int32_t speed = 0;
  int flow_control = 0;
  int use_fossil = 0;
};

// What an open gives back. The interrupt line is the driver's answer only
// where it picks one itself (as a FOSSIL does); Linux picks its own and
// says nothing, so the door keeps the one its drop file named.
struct LineOpened {
  std::string failure;                        // empty on success, else "<device>: <reason>"
  std::optional<int16_t> irq = std::nullopt;  // the interrupt line the driver uses, if it says
};

class CallerLine {
 public:
  virtual ~CallerLine() = default;
  // Sets the port up with DTR and RTS raised. Port 0 opens nothing and
  // succeeds.
  virtual LineOpened OpenPort(const LineRequest& request) = 0;
  // Hands the line back as it was found, without hanging up.
  virtual void ClosePort() = 0;
  virtual bool DataWaiting() = 0;
  virtual uint8_t ReadByte() = 0;  // only after DataWaiting said yes
  // true = sent (also with no port open); false = gave up: no carrier in
  // carrier mode 1.
  virtual bool SendByte(uint8_t byte) = 0;
  // Sends bytes from the front of `bytes` as SendByte would, each byte as
  // its own, and returns how many went. It stops before the first byte that
  // SendByte would refuse, without trying it, so the door can send that one
  // byte by byte with its tries. A driver that takes no blocks takes
  // nothing: every byte then goes through SendByte.
  virtual size_t SendBytes(std::string_view /*bytes*/) { return 0; }
  virtual void SetCarrierMode(int mode) = 0;
  virtual bool CarrierLost() = 0;  // false with no port open
  virtual void SetDtr(int on) = 0;
  virtual int ModemStatus() = 0;  // bit 7 DCD, 6 RI, 5 DSR, 4 CTS
  // Writes out whatever output is gathered.
  virtual void Flush() = 0;
  // A descriptor that becomes readable when a byte arrives or the far end
  // goes away, or -1 with no port open.
  virtual int WaitFd() const = 0;
  // How long a wait may sleep before the line must be looked at though its
  // descriptor says nothing (a serial port's DCD, which wakes no wait), or
  // kNoDeadline. A line without a descriptor can wake no wait, so it is
  // looked at every kLookEverySeconds unless it says otherwise.
  virtual double SecondsUntilLook() const {
    return WaitFd() >= 0 ? kNoDeadline : kLookEverySeconds;
  }
};

// Asked by a wait for a line that takes no output (a caller who stopped
// reading, a modem holding the line off), once per slice of the wait, with
// how long the line has taken nothing: true waits on, false gives up what is
// waiting (it is dropped, and so is further output while the line still
// takes nothing). Meanwhile the caller's bytes are still read, and a caller
// who hangs up ends the wait. The door's watches install it so that the
// time limit and the idle limit hold while output waits; without one a wait
// lasts for as long as the caller is there. A wait at close has the close
// limit instead and does not ask.
using LineStallCheck = bool (*)(double stalled_seconds);
void SetLineStallCheck(LineStallCheck check);
LineStallCheck CurrentLineStallCheck();

// A layer on a line (telnet, a character set): everything it does not
// change passes through to the line beneath, which it owns. A layer changes
// the bytes both ways, and starts over (Restart) whenever the line opens or
// closes; carrier, the wait descriptor, DTR, the modem status and flushing
// are the line's own.
class LineLayer : public CallerLine {
 public:
  explicit LineLayer(std::unique_ptr<CallerLine> line) : line_(std::move(line)) {}

  LineOpened OpenPort(const LineRequest& request) override {
    Restart();
    return line_->OpenPort(request);
  }
  void ClosePort() override {
    line_->ClosePort();
    Restart();
  }
  void SetCarrierMode(int mode) override { line_->SetCarrierMode(mode); }
  bool CarrierLost() override { return line_->CarrierLost(); }
  void SetDtr(int on) override { line_->SetDtr(on); }
  int ModemStatus() override { return line_->ModemStatus(); }
  void Flush() override { line_->Flush(); }
  int WaitFd() const override { return line_->WaitFd(); }
  double SecondsUntilLook() const override { return line_->SecondsUntilLook(); }

 protected:
  // Forgets what the layer knew of the line's bytes so far.
  virtual void Restart() {}
  CallerLine& line() { return *line_; }

 private:
  std::unique_ptr<CallerLine> line_;
};

}  // namespace door::platform
