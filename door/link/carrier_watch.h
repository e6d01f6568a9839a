// The carrier watch: the caller's line looked at on every door operation,
// the watch suspended and resumed, and the modem status read. It tells only
// the sysop when the carrier drops: there is nobody left on the line to
// tell. It runs only inside door operations; there is no timer.
#pragma once

#include <cstdint>

namespace door {

int16_t CarrierCheck(int16_t trap);
void SuspendCarrierWatch();
void ResumeCarrierWatch();
int16_t ReadModemStatus();

}  // namespace door
