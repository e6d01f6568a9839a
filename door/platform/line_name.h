// The caller's line as the sysop names it (DOOR_LINE, DOOR_COMn) or as a
// drop file (DOOR32.SYS, BBSDEV.DRP) gives it: one parser for every form, so the driver that opens
// the line and the machine that keeps the sysop's screen off it read a name
// alike. Opens and checks nothing on the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace door::platform {

struct LineName {
  enum class Kind {
    kNone,        // "": no line; output goes nowhere, the carrier is there
    kDevice,      // a tty's path: a serial port or a pseudo-terminal
    kStdio,       // "stdio": the caller on standard input and output
    kDescriptor,  // "fd:N": an inherited descriptor, a socket or a tty
    kTcp,         // "tcp:HOST:PORT": the door connects to the caller's server
    kDoor32,      // "door32": the line that DOOR32.SYS gives
    kBad,         // not a line: `problem` says why
  };
  Kind kind = Kind::kNone;
  // "telnet:" in front: the telnet layer sits on the line.
  bool telnet = false;
  // The descriptor must be a socket (DOOR32.SYS comm type 2 says it is one).
  bool socket_only = false;
  // How messages name the line: the name as given.
  std::string text;
  std::string path;     // kDevice
  int fd = -1;          // kDescriptor
  std::string host;     // kTcp, without the brackets of an IPv6 address
  std::string port;     // kTcp, decimal 1-65535
  std::string problem;  // kBad: "<name>: <reason>", as an open failure reads
};

// Any line name: a tty's path, "stdio", "fd:N", "tcp:HOST:PORT", "door32",
// and "telnet:" before any of the first four. Empty names no line.
LineName ParseLineName(std::string_view text);

// What a DOOR32.SYS says of the line: its comm type (line 1: 0 local,
// 1 serial, 2 telnet) and handle (line 2).
struct Door32Line {
  int32_t comm_type = 0;
  int32_t handle = 0;
};

// The line a DOOR32.SYS gives: comm type 0 none; 1 the serial port that
// DOOR_COM1 names (a Windows port handle means nothing here); 2 the
// inherited socket `handle`, with the telnet layer; any other a bad line.
LineName Door32LineName(const Door32Line& line);

// A caller's raw telnet connection handed over as descriptor `fd`: a
// connected socket only, with the telnet layer on it. `text` names it in
// messages; a negative descriptor is a bad line.
LineName TelnetSocketLine(std::string text, int fd);

// The DOOR32.SYS line the door was started with, once a reader has read it;
// until then "door32" cannot be opened. Empty forgets it.
void SetDoor32Line(std::optional<Door32Line> line);
std::optional<Door32Line> GivenDoor32Line();

// The line a BBSDEV.DRP gives, once its reader has read it (kNone for a
// local session, kBad for a communications type the door cannot use): the
// caller's line unless DOOR_LINE names another. Empty forgets it.
void SetBbsdevLine(std::optional<LineName> line);
std::optional<LineName> GivenBbsdevLine();

}  // namespace door::platform
