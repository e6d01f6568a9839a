// The carrier watch and the time watch, and the small waits and switches
// they use. They run only inside door operations; there is no timer.
#pragma once

#include <cstdint>

namespace door {

int16_t CarrierCheck(int16_t trap);
void TimeCheck();
void WaitSeconds(int16_t seconds);
void NewLines(int16_t count);
void ClearStatusLine();
void SuspendCarrierWatch();
void ResumeCarrierWatch();
void HangUp();

}  // namespace door
