// The caller's line as the door opens it: the port number the drop file
// gives names a line (the sysop's DOOR_LINE and DOOR_COMn, or DOOR32.SYS),
// the name says what it is (line_name.h), the device is opened under it
// (tty_line.h) and the telnet layer put on it where the name asks for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "door/platform/serial_driver.h"

namespace door::platform {

// The line that a port number names. DOOR_LINE, when set and not empty,
// names the line for every port, port 0 included (BBS packages that start a
// door on a pseudo-terminal or a socket still write COM0: or COM1: into the
// drop file). Otherwise a door that read DOOR32.SYS takes the line it gives
// ("door32"), and ports 1-4 and the base addresses 3F8h, 2F8h, 3E8h, 2E8h
// are DOOR_COM1 ... DOOR_COM4, by default /dev/ttyS0 ... /dev/ttyS3. The
// forms a line name takes are in line_name.h. Empty for a port that names
// no line.
std::string PortDevice(int port);

// The real driver: at each open it reads the line that the port names and
// opens it (a tty, standard input and output, an inherited descriptor, a TCP
// connection, what DOOR32.SYS gives), with the telnet layer where the name
// asks for it. A line that cannot be opened is a failed open.
std::unique_ptr<SerialDriver> MakeTtySerialDriver();

// An in-memory line for unit tests: what the door sends, what the caller
// types, and whether the caller is still there.
class MemoryLine : public SerialDriver {
 public:
  std::string OpenPort(int port, int16_t& irq, int data_bits, int parity, int32_t speed,
                       int flow_control, int use_fossil) override;
  void ClosePort() override { closed = true; open = false; }
  bool DataWaiting() override { return !input.empty(); }
  uint8_t ReadByte() override;
  bool SendByte(uint8_t byte) override;
  // Through SendByte, so a test's line that watches SendByte sees every
  // byte; stops before a byte that a failure or the carrier would refuse.
  size_t SendBytes(std::string_view bytes) override;
  void SetCarrierMode(int mode) override { carrier_mode = mode; }
  bool CarrierLost() override { return open && !carrier; }
  void SetDtr(int on) override { dtr = on != 0; ++dtr_changes; }
  int ModemStatus() override { return carrier ? 0x80 : 0; }
  void Flush() override {}
  int WaitFd() const override { return -1; }

  void Type(const std::string& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  std::string sent;           // every byte the door sent, in order
  std::deque<uint8_t> input;  // bytes waiting from the caller
  bool carrier = true;
  bool open = false;
  bool closed = false;
  bool dtr = false;
  int dtr_changes = 0;
  int carrier_mode = 0;
  int send_failures = 0;  // the next this many SendByte calls fail
  std::string open_error;  // OpenPort returns this when set
  int opened_port = -1;
  int32_t opened_speed = -1;
  int opened_flow = -1;
  int opened_data_bits = -1;
  int opened_parity = -1;
};

}  // namespace door::platform
