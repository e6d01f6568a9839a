#include "door/session/end_time.h"

#include "door/codec/rounding.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {

void SetEndTime(int32_t seconds) {
  // Not reduced to one day: a limit that runs past midnight lies beyond
  // 86400, where the clock, counting on from the start, still reaches it.
  DoorSession.EndTime =
      codec::ToInt32(platform::Time().SecondsSinceMidnight() + static_cast<double>(seconds));
  DoorSession.SecondsLeft = seconds;
}

}  // namespace door
