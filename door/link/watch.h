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

// The end of a caller who has let the idle limit pass: the message on both
// screens, then the door's end.
[[noreturn]] void IdleLimitReached();

// Asked while output waits for a line that takes none, with how long it has
// taken nothing: a caller who stops reading meets the time limit and the
// idle limit as one who stops typing does. Ends the door when either has
// passed (a host that traps the time limit gets false instead: the output
// is given up and its next TimeCheck reports it); true waits on.
bool LineStalled(double stalled_seconds);

}  // namespace door
