/*
 * Turns the text that names a caller's line, or the numbers a DOOR32.SYS gives, into a LineName.
 * ParseLineName takes off one "telnet:" and picks a kind from what is left; Door32LineName goes
 * through it for a serial port and through TelnetSocketLine for a socket. A name that cannot be
 * used comes back as kBad with its reason. Two process-wide slots hold the lines set from drop
 * files; the parser does not consult them, so "door32" parses alike whether or not its slot is
 * filled.
 */
#include "door/platform/line_name.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "door/codec/decimal.h"
#include "door/platform/global_reset.h"

namespace door::platform {
namespace {

constexpr std::string_view kTelnetPrefix = "telnet:";
constexpr std::string_view kDescriptorPrefix = "fd:";
constexpr std::string_view kTcpPrefix = "tcp:";

// Made on first use, so the reset object below can refer to it while globals are still being
// constructed.
std::optional<Door32Line>& Door32() {
  static std::optional<Door32Line> line;
  return line;
}
const GlobalReset door32_reset(
    "DOOR32.SYS line", [] { Door32().reset(); }, Door32());

std::optional<LineName>& Bbsdev() {
  static std::optional<LineName> line;
  return line;
}
const GlobalReset bbsdev_reset(
    "BBSDEV.DRP line", [] { Bbsdev().reset(); }, Bbsdev());

// Needs `text` set already, as the message starts with it. Fields filled in before the failure,
// such as `telnet`, stay as they were.
LineName Bad(LineName name, const std::string& reason) {
  name.kind = LineName::Kind::kBad;
  name.problem = name.text + ": " + reason;
  return name;
}

// The descriptor that "fd:N" names, or -1 for anything but plain digits that
// fit an int.
int ParseDescriptor(std::string_view digits) {
  // The INT_MAX bound keeps the cast exact: "2147483648" gives -1, not a wrapped number.
  const std::optional<uint32_t> fd = codec::WholeDecimal(digits, INT_MAX);
  return fd ? static_cast<int>(*fd) : -1;
}

// A TCP port: 1-65535 in plain digits (a service name would need a lookup
// that the sysop cannot see fail).
bool IsPortNumber(std::string_view digits) {
  const std::optional<uint32_t> port = codec::WholeDecimal(digits, 65535);
  return port && *port >= 1;
}

// "HOST:PORT", HOST a name, an IPv4 address or a bracketed IPv6 address.
LineName ParseTcp(LineName name, std::string_view rest) {
  // The last colon splits, since an IPv6 host has its own: "[::1]:23" gives "[::1]" and "23".
  const size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return Bad(name, "not tcp:HOST:PORT");
  std::string_view host = rest.substr(0, colon);
  const std::string_view port = rest.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // Tested after the brackets are gone, so "tcp:[]:23" is refused just as "tcp::23" is.
  if (host.empty()) return Bad(name, "not tcp:HOST:PORT (no host)");
  if (!IsPortNumber(port)) return Bad(name, "not tcp:HOST:PORT (port 1-65535)");
  name.kind = LineName::Kind::kTcp;
  name.host = std::string(host);
  name.port = std::string(port);
  return name;
}

}  // namespace

LineName ParseLineName(std::string_view text) {
  LineName name;
  name.text = std::string(text);
  if (text.empty()) return name;
  std::string_view rest = text;
  if (rest.starts_with(kTelnetPrefix)) {
    name.telnet = true;
    rest.remove_prefix(kTelnetPrefix.size());
    // Telnet over no line, or twice over, is a slip of the sysop's pen.
    if (rest.empty() || rest.starts_with(kTelnetPrefix) || rest == "door32") {
      return Bad(name, "telnet: goes before stdio, fd:N, tcp:HOST:PORT or a device");
    }
  }
  if (rest == "stdio") {
    name.kind = LineName::Kind::kStdio;
  } else if (rest == "door32") {
    name.kind = LineName::Kind::kDoor32;
  } else if (rest.starts_with(kDescriptorPrefix)) {
    name.fd = ParseDescriptor(rest.substr(kDescriptorPrefix.size()));
    if (name.fd < 0) return Bad(name, std::strerror(EBADF));
    name.kind = LineName::Kind::kDescriptor;
  } else if (rest.starts_with(kTcpPrefix)) {
    return ParseTcp(name, rest.substr(kTcpPrefix.size()));
  } else {
    // Whatever matched no other form lands here, so a misspelt "stdoi" becomes a device path and
    // draws no error from the parser.
    name.kind = LineName::Kind::kDevice;
    name.path = std::string(rest);
  }
  return name;
}

LineName Door32LineName(const Door32Line& line) {
  switch (line.comm_type) {
    case 0: {
      LineName none;
      none.text = "door32";
      return none;
    }
    case 1: {
      const char* device = std::getenv("DOOR_COM1");
      // An empty DOOR_COM1 counts as unset; parsed as it is, it would give kNone, a session with
      // no line.
      LineName serial = ParseLineName(device && *device ? device : "/dev/ttyS0");
      // DOOR_COM1 names a serial port; "door32" there would name itself.
      if (serial.kind == LineName::Kind::kDoor32) {
        return Bad(serial, "DOOR_COM1 cannot be door32");
      }
      return serial;
    }
    case 2:
      // A negative handle needs no test here: TelnetSocketLine turns it into a bad line.
      return TelnetSocketLine("door32 socket " + std::to_string(line.handle), line.handle);
    default: {
      LineName bad;
      bad.text = "door32";
      return Bad(bad, "comm type " + std::to_string(line.comm_type) +
                          " is none of 0 (local), 1 (serial), 2 (telnet)");
    }
  }
}

LineName TelnetSocketLine(std::string text, int fd) {
  LineName socket;
  socket.text = std::move(text);
  socket.telnet = true;
  socket.socket_only = true;
  if (fd < 0) return Bad(socket, std::strerror(EBADF));
  socket.kind = LineName::Kind::kDescriptor;
  socket.fd = fd;
  return socket;
}

void SetDoor32Line(std::optional<Door32Line> line) {
  Door32() = line;
}
std::optional<Door32Line> GivenDoor32Line() {
  return Door32();
}

void SetBbsdevLine(std::optional<LineName> line) {
  Bbsdev() = std::move(line);
}
std::optional<LineName> GivenBbsdevLine() {
  return Bbsdev();
}

}  // namespace door::platform
