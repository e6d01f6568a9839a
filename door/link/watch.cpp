#include "door/link/watch.h"

#include <algorithm>
#include <string>

#include "door/link/door_start.h"
#include "door/link/idle_limit.h"
#include "door/link/key_poll.h"
#include "door/output/text_output.h"
#include "door/platform/global_reset.h"
#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/platform/rounding.h"
#include "door/session/coded_text.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"
#include "door/session/errors.h"

namespace door {
namespace {

// The longest sleep between two passes of a wait, so that a dropped carrier
// is still seen within a tenth of a second.
constexpr double kLongestNap = 0.1;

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

// Set once a stalled line has started the door's end: whatever that end
// sends the caller, who takes nothing, is dropped rather than waited for.
bool ending_for_stalled_line = false;
const platform::GlobalReset ending_reset("ending for a stalled line",
                                         [] { ending_for_stalled_line = false; },
                                         ending_for_stalled_line);

double ClockNow() {
  return platform::Time().SecondsSinceMidnight();
}

}  // namespace

int16_t CarrierCheck(int16_t trap) {
  if (DoorSession.CarrierWatchOff) return -1;
  // A hang-up or termination signal ends the door like a lost carrier, even
  // for the sysop at the local keyboard: the door must not outlive its node.
  if (!platform::HangupSignalled()) {
    if (DoorSession.LocalOnly) return -1;
    if (!platform::Serial().CarrierLost()) return -1;
  }
  if (trap && RaiseError(kErrorCarrierLost)) return 0;

  // The caller is gone, so only the sysop is told.
  auto& screen = platform::Screen();
  screen.SetColor(12, 0);
  screen.NewLine();
  screen.Write(CenterText("(**CARRIER DROPPED**)"));
  screen.NewLine();
  screen.SetColor(7, 0);
  DoorShutdown();
}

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
  DoorSession.SecondsLeft =
      platform::ToInt32(static_cast<double>(DoorSession.EndTime) - ClockNow());
}

void WaitSeconds(int16_t seconds) {
  const double end = static_cast<double>(platform::ToInt32(ClockNow())) + seconds;
  for (;;) {
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
    // Keys typed during the wait are thrown away on purpose.
    (void)GetKey();
    const double now = ClockNow();
    if (now >= end) return;
    platform::Idle(std::min(kLongestNap, end - now));
  }
}

void IdleLimitReached() {
  NewLine();
  PrintText(kIdleMessage);
  NewLine();
  DoorShutdown();
}

bool LineStalled(double stalled_seconds) {
  if (ending_for_stalled_line) return false;
  // The sysop's screen shows what the door has got to while the line waits.
  platform::Present();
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

void NewLines(int16_t count) {
  // 0 and negative counts still end the line once.
  const int times = count > 1 ? count : 1;
  for (int i = 0; i < times; ++i) NewLine();
}

void ClearStatusLine() {
  auto& screen = platform::Screen();
  const int row = screen.Row();
  const int col = screen.Col();
  // The text area stays lifted: this runs only on the way out.
  screen.SetTextArea(1, platform::kScreenRows);
  screen.SetColor(7, 0);
  screen.Locate(platform::kScreenRows, 1);
  screen.Write(std::string(platform::kScreenCols, ' '));
  screen.Locate(row, col);
}

void SuspendCarrierWatch() {
  platform::Serial().SetCarrierMode(0);
  DoorSession.CarrierWatchOff = -1;
}

void ResumeCarrierWatch() {
  platform::Serial().SetCarrierMode(1);
  DoorSession.CarrierWatchOff = 0;
}

void HangUp() {
  // What was said last must reach the modem before DTR drops.
  platform::Serial().Flush();
  platform::Serial().SetDtr(0);
  WaitSeconds(1);
  platform::Serial().SetDtr(1);
  WaitSeconds(1);
  platform::Serial().SetDtr(0);
  WaitSeconds(1);
  platform::Serial().SetDtr(1);
}

}  // namespace door
