#include "door/output/time_watch.h"

#include <algorithm>
#include <cstdint>

#include "door/codec/rounding.h"
#include "door/link/carrier_watch.h"
#include "door/link/idle_limit.h"
#include "door/link/status_line.h"
#include "door/link/timed_wait.h"
#include "door/output/sinks.h"
#include "door/output/text_output.h"
#include "door/platform/global_reset.h"
#include "door/platform/machine.h"
#include "door/platform/wake_deadlines.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"
#include "door/session/errors.h"

namespace door {
namespace {

// Blinking light red for the message, then the colour pair of code 0.
constexpr const char* kTimeExpired =
    "\x03"
    "6Time Has EXPIRED"
    "\x03"
    "0";

// Said on both screens as the door gives an idle caller back to the BBS.
constexpr const char* kIdleMessage =
    "\x03"
    "6Idle time limit reached; returning you to the BBS.\x03"
    "0";

// How often the sysop's screen is drawn while output waits for the line:
// 50 times a second, more than a screen shows.
constexpr double kStalledDrawSeconds = 0.02;

// Set once a stalled line has started the door's end: whatever that end
// sends the caller, who takes nothing, is dropped rather than waited for.
bool ending_for_stalled_line = false;
const platform::GlobalReset ending_reset(
    "ending for a stalled line", [] { ending_for_stalled_line = false; }, ending_for_stalled_line);

double ClockNow() {
  return platform::Time().SecondsSinceMidnight();
}

}  // namespace

void TimeCheck() {
  // The clock runs on past 86400 instead of starting again at midnight, so
  // a limit that crosses midnight still expires.
  if (ClockNow() >= static_cast<double>(DoorSession.EndTime)) {
    if (!(DoorSession.TrapErrors && RaiseError(kErrorTimeExpired))) {
      NewLines(2);
      PrintText(kTimeExpired);
      NewLines(2);
      WaitSeconds(2);
      ClearStatusLine();
      DoorShutdown();
    }
  }
  // Read again: a handler that resumed may have taken its time.
  DoorSession.SecondsLeft = codec::ToInt32(static_cast<double>(DoorSession.EndTime) - ClockNow());
}

double SecondsToTimeCheck() {
  const double left = static_cast<double>(DoorSession.EndTime) - ClockNow();
  if (left <= 0) return platform::kNoDeadline;
  // The status line, and the minutes it shows, are drawn on a screen only.
  const Sinks out = Sinks::Door();
  if (out.screen() == nullptr || !out.StatusLineOn()) return left;
  return std::min(left, SecondsToNextMinuteShown(left));
}

void IdleLimitReached() {
  NewLine();
  PrintText(kIdleMessage);
  NewLine();
  DoorShutdown();
}

bool LineStalled(double stalled_seconds) {
  if (ending_for_stalled_line) return false;
  // The sysop's screen shows what the door has got to while the line waits;
  // a line that keeps filling (art on a fast link fills a pty's buffer every
  // few KiB) is drawn for at the screen's pace, not at every pause.
  platform::PresentAtMostEvery(kStalledDrawSeconds);
  const bool expired = ClockNow() >= static_cast<double>(DoorSession.EndTime);
  const int32_t idle_limit = IdleLimitSeconds();
  const bool idle = idle_limit != 0 && stalled_seconds >= idle_limit;
  if (!expired && !idle) return true;
  if (!idle && DoorSession.TrapErrors) return false;
  // Set for as long as the end takes; a test's end, which comes back as an
  // exception, clears it again.
  struct Ending {
    Ending() { ending_for_stalled_line = true; }
    ~Ending() { ending_for_stalled_line = false; }
  } ending;
  if (expired) TimeCheck();
  IdleLimitReached();
}

}  // namespace door
