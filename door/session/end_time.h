// The start of the caller's time limit: the moment the time watch ends the
// door. Sets two fields of the session record; watches nothing itself.
#pragma once

#include <cstdint>

namespace door {

// EndTime = the clock plus seconds, rounded; SecondsLeft = seconds.
void SetEndTime(int32_t seconds);

}  // namespace door
