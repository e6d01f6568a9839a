// Lets a test watch the errors the door raises and go on after each: the
// session traps errors and every code lands in `codes`.
#pragma once

#include <vector>

#include "door/session/door_session.h"
#include "door/session/errors.h"

namespace door::testing {

inline void TrapAndResume(std::vector<int>& codes) {
  DoorSession.TrapErrors = -1;
  SetErrorHandler([&codes](int code) { codes.push_back(code); });
}

}  // namespace door::testing
