#include "door/session/door_shutdown.h"

#include <cstdlib>

#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/session/door_session.h"

namespace door {

void DoorShutdown() {
  // Exact: only the open of DoorStart writes this, and only then is there a
  // port to hand back.
  if (DoorSession.PortState == "OPEN") {
    platform::Line().Flush();
    platform::Line().ClosePort();
  }
  // No file stays open between door operations, so none is left to close.
  platform::Screen().ShowCursor(false);
  platform::Present();
  platform::Proc().Exit(0);
  // Exit never comes back; should a process device ever do so, the door
  // must not run on past its end.
  std::abort();
}

}  // namespace door
