// The buffered line over one device (a tty, standard input and output, an
// inherited descriptor, a TCP connection): received bytes wait in the kernel
// until polled, a read's worth at a time; sends are gathered and written in
// blocks, as a UART's transmit buffer would, flushed before every wait and
// at close. A line that takes no output is waited on in slices, the caller's
// bytes still read and the carrier looked at between them, and the door's
// watches asked (caller_line.h's LineStallCheck) whether to wait on.
#pragma once

#include <memory>

#include "door/platform/caller_line.h"
#include "door/platform/line_name.h"

namespace door::platform {

// The line that `line` names, opened at OpenPort: a tty set raw (tty
// settings), sockets and pipes as they are. A line of kind kNone opens
// nothing: output goes nowhere, the carrier is there.
std::unique_ptr<CallerLine> MakeDeviceLine(LineName line);

}  // namespace door::platform
