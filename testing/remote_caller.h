// A remote caller's session on a test's fake machine: the memory line open
// and watched for carrier, and the session record saying so, as DoorStart
// leaves it for a caller at 38400 bps. For the tests of session and above;
// the fake machine itself knows no session.
#pragma once

#include <cstdint>

#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace door::testing {

// On `line`, a line of the test's own that it has installed.
inline void GoRemote(MemoryLine& line) {
  int16_t irq = 0;
  line.OpenPort(1, irq, 8, 0, 38400, 0, 0);
  line.SetCarrierMode(1);
  DoorSession.LocalOnly = 0;
  DoorSession.PortState = "OPEN";
  DoorSession.BaudRate = 38400;
}

inline void GoRemote(FakeMachine& m) {
  GoRemote(m.line);
}

}  // namespace door::testing
