// A pseudo-terminal pair for the line tests: the driver opens the slave by
// its path as it would a serial port; the test is the caller on the master.
// A second descriptor on the slave reads the line's settings back and keeps
// the line up while the driver has it closed.
#pragma once

#include <termios.h>

#include <chrono>
#include <string>

namespace door::testing {

class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  int master() const { return master_; }

  // The caller hangs up.
  void CloseMaster();

  termios Settings() const;
  void Apply(const termios& settings) const;

  // The caller types (within five seconds).
  void Write(const std::string& bytes) const;
  // What the caller receives: up to `count` bytes, waiting at most `limit`.
  std::string Read(size_t count,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) const;
  // true when nothing reaches the caller for `wait`.
  bool Quiet(std::chrono::milliseconds wait) const;

  // The line is held off, as a modem's XOFF or a low CTS holds a serial
  // port; returns once the line has stopped sending.
  bool HoldOff() const;
  void Release() const;

  // Bytes the caller typed that wait in the kernel, unread by the driver.
  int Unread() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace door::testing
