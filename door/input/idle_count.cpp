#include "door/input/idle_count.h"

#include "door/link/idle_limit.h"
#include "door/output/time_watch.h"
#include "door/platform/machine.h"

namespace door {

IdleCount::IdleCount() {
  KeyCame();
}

void IdleCount::KeyCame() {
  // Without a limit the clock is not even read: the prompts run as before.
  if (IdleLimitSeconds() != 0) since_ = platform::Time().SecondsSinceMidnight();
}

double IdleCount::SecondsToLimit() const {
  const int32_t limit = IdleLimitSeconds();
  if (limit == 0) return platform::kNoDeadline;
  return since_ + limit - platform::Time().SecondsSinceMidnight();
}

void IdleCount::Check() {
  const int32_t limit = IdleLimitSeconds();
  if (limit == 0) return;
  // The clock counts on past midnight, so a count that spans it still ends.
  if (platform::Time().SecondsSinceMidnight() - since_ < limit) return;
  IdleLimitReached();
}

}  // namespace door
