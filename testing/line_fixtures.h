// What the tests of the real caller's lines share: byte strings that show a
// lost or doubled byte, the environment that names the lines, the line's
// settings compared, and the door's driver on a pseudo-terminal or a socket.
// For the platform folder's line tests only; nothing here is a fake.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/platform/caller_line.h"
#include "door/platform/port_line.h"
#include "testing/line_reading.h"
#include "testing/pty.h"

namespace door::testing {

// Every byte value once, in order.
inline std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// A byte string of `size` bytes in which no short run repeats, so a lost or
// doubled block shows.
inline std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Sets and puts back the environment variables that name lines.
class LineEnvironment {
 public:
  LineEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LineEnvironment() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {"DOOR_LINE", "DOOR_COM1", "DOOR_COM2", "DOOR_COM3",
                                           "DOOR_COM4"};
  std::vector<std::optional<std::string>> saved_;
};

// Whether two settings of a line are the same in every field the door sets.
inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Opens the driver on `port` as the door does; empty, or the failure.
inline std::string Open(platform::CallerLine& driver, int port, int32_t speed = 38400, int flow = 0,
                        int data_bits = 8, int parity = 0) {
  return driver
      .OpenPort({.port = port,
                 .data_bits = data_bits,
                 .parity = parity,
                 .speed = speed,
                 .flow_control = flow})
      .failure;
}

// Sends bytes; the count of SendByte calls that said no.
inline int Send(platform::CallerLine& driver, const std::string& bytes) {
  int refused = 0;
  for (char c : bytes) {
    if (!driver.SendByte(static_cast<uint8_t>(c))) ++refused;
  }
  return refused;
}

// The door's driver on COM1, which is the slave of a fresh pseudo-terminal.
class PtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok()) << std::strerror(errno);
    env.Set("DOOR_COM1", pty.path());
  }
  std::string Open(int32_t speed = 38400, int flow = 0, int data_bits = 8, int parity = 0) {
    return testing::Open(*driver, 1, speed, flow, data_bits, parity);
  }

  LineEnvironment env;
  Pty pty;
  std::unique_ptr<platform::CallerLine> driver = platform::MakeCallerLine();
};

// The door's driver on an inherited socket (DOOR_LINE=fd:N), as BBS
// packages hand a telnet caller over.
class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    env.Set("DOOR_LINE", "fd:" + std::to_string(fds[0]));
  }
  void TearDown() override {
    driver->ClosePort();
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  void ClosePeer() {
    close(fds[1]);
    fds[1] = -1;
  }
  std::string PeerRead(size_t count) { return ReadFrom(fds[1], count); }

  LineEnvironment env;
  int fds[2] = {-1, -1};
  std::unique_ptr<platform::CallerLine> driver = platform::MakeCallerLine();
};

}  // namespace door::testing
