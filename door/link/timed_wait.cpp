#include "door/link/timed_wait.h"

#include "door/codec/rounding.h"
#include "door/link/carrier_watch.h"
#include "door/link/key_poll.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {
namespace {

double ClockNow() {
  return platform::Time().SecondsSinceMidnight();
}

}  // namespace

void WaitSeconds(int16_t seconds) {
  const double end = static_cast<double>(codec::ToInt32(ClockNow())) + seconds;
  for (;;) {
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
    // Keys typed during the wait are thrown away on purpose.
    (void)GetKey();
    const double now = ClockNow();
    if (now >= end) return;
    // A dropped carrier wakes the wait, or is probed for, as in any wait.
    platform::Idle(end - now);
  }
}

void HangUp() {
  // What was said last must reach the modem before DTR drops.
  platform::Line().Flush();
  platform::Line().SetDtr(0);
  WaitSeconds(1);
  platform::Line().SetDtr(1);
  WaitSeconds(1);
  platform::Line().SetDtr(0);
  WaitSeconds(1);
  platform::Line().SetDtr(1);
}

}  // namespace door
