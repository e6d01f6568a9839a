// The carrier watch: the caller's line looked at on every door operation,
// the waits that keep looking while they wait, and the modem lines the door
// drives (DTR for a hang-up) and reads. It tells only the sysop when the
// carrier drops: there is nobody left on the line to tell. It runs only
// inside door operations; there is no timer.
#pragma once

#include <cstdint>

namespace door {

int16_t CarrierCheck(int16_t trap);
void WaitSeconds(int16_t seconds);
void SuspendCarrierWatch();
void ResumeCarrierWatch();
void HangUp();
int16_t ReadModemStatus();

}  // namespace door
