// Bringing the caller's line up: the hidden credit switch, the sysop's
// notices, the port opened at the caller's speed, and the watches set on
// it. Above link because the line's stall check is the time watch, which
// prints; the way out is door/session/door_shutdown.h.
#pragma once

namespace door {

void DoorStart();

}  // namespace door
