// The carrier watch: the caller's line looked at on every door operation,
// the watch suspended and resumed, and the modem status read. It tells only
// the sysop when the carrier drops: there is nobody left on the line to
// tell. It runs only inside door operations; there is no timer.
#pragma once

#include <cstdint>

namespace door {

// -1 while the caller is there (or the watch is suspended, or the sysop is
// at the keyboard); 0 when the carrier is lost (or a hang-up signal came)
// and `trap` is nonzero and the error handler resumed the door. Otherwise a
// lost carrier tells the sysop "(**CARRIER DROPPED**)" and ends the door.
int16_t CarrierCheck(int16_t trap);
// Stops the line's carrier detection and every CarrierCheck (which then
// gives -1) until ResumeCarrierWatch, as for a caller's modem being reset.
void SuspendCarrierWatch();
// Turns carrier detection and CarrierCheck back on.
void ResumeCarrierWatch();
// The caller's modem status lines: bit 7 DCD, 6 RI, 5 DSR, 4 CTS; 0 with no
// port open.
int16_t ReadModemStatus();

}  // namespace door
