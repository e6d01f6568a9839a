// Reads DOOR.SYS from the current directory into DoorSession.
#pragma once

namespace door {

// Fills the caller's fields from DOOR.SYS, or ends the door (message on the
// local screen, a debug-log record) when the file is missing or empty.
void ReadDoorSys();

}  // namespace door
