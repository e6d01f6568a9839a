/*
 * Checks the two parsers through tables of names and expected fields, touching no device. Good
 * names are compared field by field, bad ones by their whole message, and the DOOR32.SYS cases by
 * comm type. The last test changes DOOR_COM1 for the whole process, so it saves the value first
 * and puts it back at the end.
 */
#include "door/platform/line_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace door::platform {
namespace {

using Kind = LineName::Kind;

// Each row lists the fields its form leaves alone too, as empty or -1, so a parser that fills in a
// field of another kind fails here.
TEST(ParseLineName, EveryForm) {
  struct Case {
    const char* text;
    Kind kind;
    bool telnet;
    const char* path;
    int fd;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"", Kind::kNone, false, "", -1, "", ""},
      {"/dev/ttyS0", Kind::kDevice, false, "/dev/ttyS0", -1, "", ""},
      {"/dev/pts/7", Kind::kDevice, false, "/dev/pts/7", -1, "", ""},
      {"ttyUSB0", Kind::kDevice, false, "ttyUSB0", -1, "", ""},
      {"stdio", Kind::kStdio, false, "", -1, "", ""},
      {"fd:0", Kind::kDescriptor, false, "", 0, "", ""},
      {"fd:8", Kind::kDescriptor, false, "", 8, "", ""},
      {"fd:2147483647", Kind::kDescriptor, false, "", 2147483647, "", ""},
      {"tcp:127.0.0.1:2323", Kind::kTcp, false, "", -1, "127.0.0.1", "2323"},
      {"tcp:localhost:1", Kind::kTcp, false, "", -1, "localhost", "1"},
      {"tcp:[::1]:65535", Kind::kTcp, false, "", -1, "::1", "65535"},
      {"door32", Kind::kDoor32, false, "", -1, "", ""},
      {"telnet:fd:8", Kind::kDescriptor, true, "", 8, "", ""},
      {"telnet:stdio", Kind::kStdio, true, "", -1, "", ""},
      {"telnet:tcp:127.0.0.1:23", Kind::kTcp, true, "", -1, "127.0.0.1", "23"},
      {"telnet:/dev/pts/3", Kind::kDevice, true, "/dev/pts/3", -1, "", ""},
  };
  for (const Case& c : cases) {
    const LineName name = ParseLineName(c.text);
    EXPECT_EQ(name.kind, c.kind) << c.text;
    EXPECT_EQ(name.telnet, c.telnet) << c.text;
    EXPECT_EQ(name.path, c.path) << c.text;
    EXPECT_EQ(name.fd, c.fd) << c.text;
    EXPECT_EQ(name.host, c.host) << c.text;
    EXPECT_EQ(name.port, c.port) << c.text;
    // The text keeps the whole input, "telnet:" included, although the prefix is cut off before
    // the kind is decided.
    EXPECT_EQ(name.text, c.text);
    // No typed name asks for a socket, not even "fd:8"; only comm type 2 sets this.
    EXPECT_FALSE(name.socket_only) << c.text;
  }
}

// The descriptor rows expect the C library's English text for EBADF, the same words strerror gives
// when an open fails on a closed descriptor.
TEST(ParseLineName, FaultsAreNamedAsAFailedOpenNamesThem) {
  struct Case {
    const char* text;
    const char* problem;
  };
  // Doubled colons are the name's own last colon followed by the separator: "fd:" plus ": " and
  // the reason. The port rows sit on both sides of the range, 0 and 65536, and the "fd:" rows
  // include one too long for any int.
  const Case cases[] = {
      {"fd:", "fd:: Bad file descriptor"},
      {"fd:x", "fd:x: Bad file descriptor"},
      {"fd:-1", "fd:-1: Bad file descriptor"},
      {"fd:+3", "fd:+3: Bad file descriptor"},
      {"fd:3 ", "fd:3 : Bad file descriptor"},
      {"fd:2147483648", "fd:2147483648: Bad file descriptor"},
      {"fd:99999999999999999999", "fd:99999999999999999999: Bad file descriptor"},
      {"telnet:fd:x", "telnet:fd:x: Bad file descriptor"},
      {"tcp:", "tcp:: not tcp:HOST:PORT"},
      {"tcp:host", "tcp:host: not tcp:HOST:PORT"},
      {"tcp::23", "tcp::23: not tcp:HOST:PORT (no host)"},
      {"tcp:[]:23", "tcp:[]:23: not tcp:HOST:PORT (no host)"},
      {"tcp:host:", "tcp:host:: not tcp:HOST:PORT (port 1-65535)"},
      {"tcp:host:0", "tcp:host:0: not tcp:HOST:PORT (port 1-65535)"},
      {"tcp:host:65536", "tcp:host:65536: not tcp:HOST:PORT (port 1-65535)"},
      {"tcp:host:telnet", "tcp:host:telnet: not tcp:HOST:PORT (port 1-65535)"},
      {"tcp:host:123456", "tcp:host:123456: not tcp:HOST:PORT (port 1-65535)"},
      {"telnet:", "telnet:: telnet: goes before stdio, fd:N, tcp:HOST:PORT or a device"},
      {"telnet:telnet:stdio",
       "telnet:telnet:stdio: telnet: goes before stdio, fd:N, tcp:HOST:PORT or a device"},
      {"telnet:door32",
       "telnet:door32: telnet: goes before stdio, fd:N, tcp:HOST:PORT or a device"},
  };
  // Only kind and problem are compared; the other fields of a bad name carry no promise.
  for (const Case& c : cases) {
    const LineName name = ParseLineName(c.text);
    EXPECT_EQ(name.kind, Kind::kBad) << c.text;
    EXPECT_EQ(name.problem, c.problem) << c.text;
  }
}

TEST(Door32LineName, EachCommType) {
  const char* saved = std::getenv("DOOR_COM1");
  // Copied into a string because the setenv and unsetenv calls below may leave the pointer from
  // getenv invalid.
  const std::string saved_value = saved ? saved : "";
  unsetenv("DOOR_COM1");

  LineName local = Door32LineName({0, 0});
  EXPECT_EQ(local.kind, Kind::kNone);

  // One package writes 0 there for "the first port", others a Windows
  // handle: on Linux the serial line is always COM1's.
  for (int32_t handle : {0, 1, 1234}) {
    // The handle varies while the path must not: with DOOR_COM1 unset, each of the three gives
    // /dev/ttyS0.
    LineName serial = Door32LineName({1, handle});
    EXPECT_EQ(serial.kind, Kind::kDevice);
    EXPECT_EQ(serial.path, "/dev/ttyS0");
    EXPECT_FALSE(serial.telnet);
  }
  setenv("DOOR_COM1", "/dev/pts/9", 1);
  EXPECT_EQ(Door32LineName({1, 0}).path, "/dev/pts/9");
  // The parser accepts "door32" as a kind of its own, so this refusal comes from Door32LineName,
  // and the message starts with the variable's value.
  setenv("DOOR_COM1", "door32", 1);
  EXPECT_EQ(Door32LineName({1, 0}).problem, "door32: DOOR_COM1 cannot be door32");

  // Comm type 2 is the one case where the handle matters: 8 becomes the descriptor and is also
  // written into the name used in messages.
  LineName socket = Door32LineName({2, 8});
  EXPECT_EQ(socket.kind, Kind::kDescriptor);
  EXPECT_EQ(socket.fd, 8);
  EXPECT_TRUE(socket.telnet);
  EXPECT_TRUE(socket.socket_only);
  EXPECT_EQ(socket.text, "door32 socket 8");
  EXPECT_EQ(Door32LineName({2, -1}).problem, "door32 socket -1: Bad file descriptor");

  // Just past the last known type, below zero, and 65536, which would pass for 0 (local) if the
  // type were cut to 16 bits.
  for (int32_t type : {3, -1, 65536}) {
    EXPECT_EQ(Door32LineName({type, 0}).problem,
              "door32: comm type " + std::to_string(type) +
                  " is none of 0 (local), 1 (serial), 2 (telnet)");
  }
  // Reached even after a failed check, since EXPECT macros let the test run on. An unset variable
  // is removed again rather than set to empty.
  if (saved) {
    setenv("DOOR_COM1", saved_value.c_str(), 1);
  } else {
    unsetenv("DOOR_COM1");
  }
}

}  // namespace
}  // namespace door::platform
