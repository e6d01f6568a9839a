#include "door/platform/line_device.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "door/platform/process.h"

namespace door::platform {
namespace {

using Steady = std::chrono::steady_clock;

// A connect to the caller's server that has not gone through in this long
// will not: the package that started the door is waiting on the same host.
constexpr int kConnectLimitMs = 5000;

std::string Reason(const std::string& name, int error) {
  return name + ": " + std::strerror(error);
}

const char* SocketTypeName(int type) {
  switch (type) {
    case SOCK_DGRAM:
      return "datagrams";
    case SOCK_SEQPACKET:
      return "sequenced packets";
    case SOCK_RAW:
      return "raw";
    default:
      return "another kind";
  }
}

std::string OpenDescriptors(const LineName& line, int in, int out, LineDevice& device) {
  if (fcntl(in, F_GETFD) < 0 || fcntl(out, F_GETFD) < 0) return Reason(device.name, errno);
  if (line.socket_only) {
    // A drop file that says "socket" about a descriptor that is none (a
    // tty, a file, a pipe the BBS left) names the wrong line: the caller
    // is not there.
    struct stat st {};
    if (fstat(in, &st) != 0) return Reason(device.name, errno);
    if (!S_ISSOCK(st.st_mode)) return Reason(device.name, ENOTSOCK);
    // A caller's session is a byte stream: over datagrams (a UDP socket the
    // BBS connected) bytes would be lost or reordered without a word.
    int type = 0;
    socklen_t type_length = sizeof type;
    if (getsockopt(in, SOL_SOCKET, SO_TYPE, &type, &type_length) != 0) {
      return Reason(device.name, errno);
    }
    if (type != SOCK_STREAM) {
      return device.name + ": not a stream socket (" + SocketTypeName(type) + ")";
    }
    // Nor is a socket with nobody at the far end, such as a listener.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(in, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
      return Reason(device.name, errno);
    }
  }
  device.read_fd = in;
  device.write_fd = out;
  device.own_fd = false;
  // The BBS's descriptors: their file flags go back as found at close.
  device.read_flags = fcntl(in, F_GETFL);
  device.write_flags = fcntl(out, F_GETFL);
  if (device.read_flags >= 0) (void)fcntl(in, F_SETFL, device.read_flags | O_NONBLOCK);
  if (device.write_flags >= 0) (void)fcntl(out, F_SETFL, device.write_flags | O_NONBLOCK);
  if (isatty(in)) {
    device.tty_fd = in;
  } else if (isatty(out)) {
    device.tty_fd = out;
  }
  device.read_is_tty = device.tty_fd >= 0 && device.tty_fd == device.read_fd;
  struct stat st {};
  device.write_is_socket = fstat(device.write_fd, &st) == 0 && S_ISSOCK(st.st_mode);
  return {};
}

// The connect-back line: the package listens on HOST:PORT for the door.
// Tried address by address, each within the connect limit.
std::string Connect(const LineName& line, LineDevice& device) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(line.host.c_str(), line.port.c_str(), &hints, &found);
  if (lookup != 0) return device.name + ": " + gai_strerror(lookup);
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
      device.read_fd = device.write_fd = fd;
      device.own_fd = true;
      device.read_is_tty = false;
      device.write_is_socket = true;
      return {};
    }
    (void)close(fd);
  }
  freeaddrinfo(found);
  return Reason(device.name, error);
}

std::string OpenTty(const LineName& line, LineDevice& device) {
  const int fd = open(line.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Reason(device.name, errno);
  device.read_fd = device.write_fd = fd;
  device.own_fd = true;
  termios probe{};
  if (tcgetattr(fd, &probe) != 0) {
    const int error = errno;
    return error == ENOTTY ? device.name + ": not a terminal" : Reason(device.name, error);
  }
  device.tty_fd = fd;
  device.read_is_tty = true;
  device.write_is_socket = false;
  return {};
}

std::string Open(const LineName& line, LineDevice& device) {
  switch (line.kind) {
    case LineName::Kind::kStdio:
      return OpenDescriptors(line, STDIN_FILENO, STDOUT_FILENO, device);
    case LineName::Kind::kDescriptor:
      return OpenDescriptors(line, line.fd, line.fd, device);
    case LineName::Kind::kTcp:
      return Connect(line, device);
    case LineName::Kind::kDevice:
      return OpenTty(line, device);
    case LineName::Kind::kBad:
      return line.problem;
    case LineName::Kind::kNone:
    case LineName::Kind::kDoor32:
      // Resolved before a line is made: never opened as such.
      return device.name + ": not a line";
  }
  return device.name + ": not a line";
}

}  // namespace

std::string OpenLineDevice(const LineName& line, LineDevice& device) {
  CloseLineDevice(device);
  device.name = line.text;
  std::string failure = Open(line, device);
  if (!failure.empty()) CloseLineDevice(device);
  return failure;
}

void CloseLineDevice(LineDevice& device) {
  if (device.own_fd) {
    if (device.read_fd >= 0) (void)close(device.read_fd);
  } else {
    if (device.write_fd >= 0 && device.write_flags >= 0) {
      (void)fcntl(device.write_fd, F_SETFL, device.write_flags);
    }
    if (device.read_fd >= 0 && device.read_flags >= 0) {
      (void)fcntl(device.read_fd, F_SETFL, device.read_flags);
    }
  }
  device = LineDevice{};
}

}  // namespace door::platform
