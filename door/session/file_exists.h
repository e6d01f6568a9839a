// The door's file test and its start of the time limit.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// -1 when the file exists and holds at least one byte, 0 otherwise. A file
// of length 0 is deleted and reported missing; a missing one is not created.
int16_t FileExists(const std::string& name);

// EndTime = the clock plus seconds, rounded; SecondsLeft = seconds.
void SetEndTime(int32_t seconds);

}  // namespace door
