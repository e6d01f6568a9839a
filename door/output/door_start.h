// Bringing the caller's line up: the hidden credit switch, the sysop's
// notices, the port opened at the caller's speed, and the watches set on
// it. Above link because the line's stall check is the time watch, which
// prints; the way out is door/session/door_shutdown.h.
#pragma once

namespace door {

// Brings up the caller's line that the session names, at PortSpeed on
// ComPort (or DOOR_LINE, or the line the drop file named), sets the carrier
// and stall watches on it and shows the sysop's notices. PortSpeed 0 opens
// no line: LocalOnly becomes -1. A speed it cannot use or a line that will
// not open ends the door with a message and a DEBUG.MUL record.
void DoorStart();

}  // namespace door
