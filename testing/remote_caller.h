// A remote caller's session on a test's fake machine: the memory line open
// and watched for carrier, and the session record saying so, as DoorStart
// leaves it for a caller at 38400 bps. For the tests of session and above;
// the fake machine itself knows no session.
#pragma once

#include <cstdint>

#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace door::testing {

inline void GoRemote(FakeMachine& m) {
  int16_t irq = 0;
  m.line.OpenPort(1, irq, 8, 0, 38400, 0, 0);
  m.line.SetCarrierMode(1);
  DoorSession.LocalOnly = 0;
  DoorSession.PortState = "OPEN";
  DoorSession.BaudRate = 38400;
}

}  // namespace door::testing
