// Reads DOOR32.SYS from the current directory, the drop file of socket
// doors: the caller's fields into DoorSession, and the line (comm
// type and handle) for the caller's line. Opens no line itself.
#pragma once

#include <optional>

#include "door/platform/line_name.h"

namespace door {

// Fills the caller's fields from DOOR32.SYS and names the line it gives
// for DoorStart to open (unless DOOR_LINE names another), or ends the door
// (message on the local screen, a debug-log record) when the file is
// missing or empty.
void ReadDoor32Sys();

// Only the line that DOOR32.SYS gives, for a door whose caller another
// drop file describes; nothing when the file is missing or empty. A first
// line that is no number names no comm type (-1), never a local one.
std::optional<platform::Door32Line> ReadDoor32Line();

}  // namespace door
