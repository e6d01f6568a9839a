// A remote caller's session on a test's fake machine: the memory line open
// and watched for carrier, and the session record saying so, as DoorStart
// leaves it for a caller at 38400 bps. For the tests of session and above;
// the fake machine itself knows no session.
#pragma once

#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace door::testing {

// On `line`, a line of the test's own that it has installed.
inline void GoRemote(MemoryLine& line) {
  line.OpenPort({.port = 1, .speed = 38400});
  line.SetCarrierMode(1);
  DoorSession.LocalOnly = 0;
  DoorSession.PortState = "OPEN";
  DoorSession.BaudRate = 38400;
}

inline void GoRemote(FakeMachine& m) {
  GoRemote(m.line);
}

}  // namespace door::testing
