// Bringing the caller's line up, and the one way out of the door.
#pragma once

#include <cstdint>

namespace door {

void DoorStart();
int16_t ReadModemStatus();

}  // namespace door
