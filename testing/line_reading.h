// What the line tests ask of a caller's line while its far end is a real
// one: the bytes the door reads within a bound, and the carrier lost within
// a bound, so a broken line fails a test instead of hanging it.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "door/platform/caller_line.h"

namespace door::testing {

// What the driver has received: up to `count` bytes within two seconds.
inline std::string Receive(platform::CallerLine& driver, size_t count) {
  std::string bytes;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
    if (driver.DataWaiting()) {
      bytes.push_back(static_cast<char>(driver.ReadByte()));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return bytes;
}

inline bool CarrierLostWithin(platform::CallerLine& driver, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (driver.CarrierLost()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return driver.CarrierLost();
}

// What the far end of a line (a socket, a pipe) has been sent: up to
// `count` bytes, giving up once nothing has come for two seconds.
inline std::string ReadFrom(int fd, size_t count) {
  std::string bytes;
  char buffer[512];
  while (bytes.size() < count) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 2000) <= 0) break;
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace door::testing
