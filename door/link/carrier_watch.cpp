#include "door/link/carrier_watch.h"

#include <algorithm>
#include <string>

#include "door/link/key_poll.h"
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

int16_t ReadModemStatus() {
  return static_cast<int16_t>(platform::Serial().ModemStatus());
}

}  // namespace door
