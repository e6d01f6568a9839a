#include "door/link/carrier_watch.h"

#include <string>

#include "door/codec/coded_text.h"
#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"
#include "door/session/errors.h"

namespace door {

int16_t CarrierCheck(int16_t trap) {
  if (DoorSession.CarrierWatchOff) return -1;
  // A hang-up or termination signal ends the door like a lost carrier, even
  // for the sysop at the local keyboard: the door must not outlive its node.
  if (!platform::HangupSignalled()) {
    if (DoorSession.LocalOnly) return -1;
    if (!platform::Line().CarrierLost()) return -1;
  }
  if (trap && RaiseError(kErrorCarrierLost)) return 0;

  // The caller is gone, so only the sysop is told.
  auto& screen = platform::Screen();
  screen.SetColor(12, 0);
  screen.NewLine();
  screen.Write(codec::CenterText("(**CARRIER DROPPED**)"));
  screen.NewLine();
  screen.SetColor(7, 0);
  DoorShutdown();
}

void SuspendCarrierWatch() {
  platform::Line().SetCarrierMode(0);
  DoorSession.CarrierWatchOff = -1;
}

void ResumeCarrierWatch() {
  platform::Line().SetCarrierMode(1);
  DoorSession.CarrierWatchOff = 0;
}

int16_t ReadModemStatus() {
  return static_cast<int16_t>(platform::Line().ModemStatus());
}

}  // namespace door
