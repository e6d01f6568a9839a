// The caller's line as the door opens it: the port number the drop file
// gives names a line (the sysop's DOOR_LINE and DOOR_COMn, or a drop file),
// the name says what it is (line_name.h), the device is opened under it
// (device_line.h) and the telnet layer put on it where the name asks for one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "door/platform/caller_line.h"
#include "door/platform/line_name.h"

namespace door::platform {

// The line that a port number names. DOOR_LINE, when set and not empty,
// names the line for every port, port 0 included (BBS packages that start a
// door on a pseudo-terminal or a socket still write COM0: or COM1: into the
// drop file). Otherwise a door that read BBSDEV.DRP takes the line it gives
// ("bbsdev", a name for messages only: the line is the one its reader
// left), a door that read DOOR32.SYS the line that one gives ("door32"), and
// ports 1-4 and the base addresses 3F8h, 2F8h, 3E8h, 2E8h
// are DOOR_COM1 ... DOOR_COM4, by default /dev/ttyS0 ... /dev/ttyS3. The
// forms a line name takes are in line_name.h. Empty for a port that names
// no line.
std::string PortDevice(int port);

// The line BBSDEV.DRP gave, which is every port's unless the sysop's
// DOOR_LINE names another; nothing before its reader has run.
std::optional<LineName> DropFileLineForEveryPort();

// Whether the line that `port` names sets a speed: a terminal device (a
// serial port, a pseudo-terminal, a descriptor or standard input that is
// one). A socket, a pipe or a TCP connection carries bytes at whatever
// speed the far end takes, so any speed the drop file gives will do. A port
// that names no line or a bad one counts as a terminal: its speed is checked
// as it always was.
bool LineSetsSpeed(int port);

// What standard input is, for telling a sysop's login at the console (a
// terminal) from a BBS that handed over a caller and named no line (a
// socket or a pipe).
enum class InputKind { kTerminal, kSocket, kPipe, kOther };
InputKind StandardInputKind();

// The real driver: at each open it reads the line that the port names and
// opens it (a tty, standard input and output, an inherited descriptor, a TCP
// connection, what DOOR32.SYS or BBSDEV.DRP gives), with the telnet layer
// where the name asks for it and the UTF-8 layer over it when the caller's
// terminal speaks UTF-8 (Utf8CallerWanted). A line that cannot be opened is
// a failed open.
std::unique_ptr<CallerLine> MakeCallerLine();

}  // namespace door::platform
