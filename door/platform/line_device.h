// The device under a caller's line, opened as its name says (line_name.h
// parses the name; nothing here reads one): a tty's path, standard input and
// output, an inherited descriptor, or a TCP connection the door makes back
// to the caller's server. Opening finds out what the descriptors are; it
// sets nothing on the line. Closing gives back what was borrowed as found.
#pragma once

#include <string>

#include "door/platform/line_name.h"

namespace door::platform {

struct LineDevice {
  std::string name;     // how messages name the line: the name as given
  int read_fd = -1;     // -1: nothing open
  int write_fd = -1;    // the same as read_fd except for stdio
  int tty_fd = -1;      // the descriptor whose settings are the door's, or -1 (a socket, a pipe)
  bool own_fd = false;  // opened here, so closed here
  bool read_is_tty = false;
  bool write_is_socket = false;  // sent with MSG_NOSIGNAL: a gone caller is EPIPE, not a signal
  int read_flags = -1;           // an inherited descriptor's file flags, put back at close
  int write_flags = -1;
};

// Opens what `line` names, non-blocking, and never as the controlling
// terminal. Empty on success with `device` filled; else the failure as
// "<name>: <reason>", with nothing left open. A line of kind kNone, kDoor32
// or kBad is never opened (the first two are resolved before).
std::string OpenLineDevice(const LineName& line, LineDevice& device);

// Closes what was opened here, and puts the file flags of inherited
// descriptors back as they were found. Safe on a device never opened.
void CloseLineDevice(LineDevice& device);

}  // namespace door::platform
