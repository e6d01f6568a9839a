// A caller's line that speaks telnet (an inherited telnet socket, a TCP
// connection): wraps the line so the door sends and reads the caller's own
// bytes. Telnet commands never reach a prompt, every byte 255 of the door's
// output goes out doubled, and the negotiation is answered here. Stacked
// under the character set: device, then telnet, then UTF-8.
#pragma once

#include <memory>

#include "door/platform/caller_line.h"

namespace door::platform {

// The line `line` with the telnet layer on it. Opening the line offers the
// door's options; carrier, flush, the wait descriptor, DTR and the modem
// status pass through. With DOOR_TELNET_LOG naming a file, every window
// size the client reports is appended to it as "window COLUMNSxROWS", so a
// sysop can see the negotiation work.
std::unique_ptr<CallerLine> MakeTelnetLine(std::unique_ptr<CallerLine> line);

}  // namespace door::platform
