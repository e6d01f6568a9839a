#include "door/platform/serial_driver.h"

namespace door::platform {
namespace {

// The door's watches, asked while output waits for a line that takes none.
LineStallCheck stall_check = nullptr;

}  // namespace

void SetLineStallCheck(LineStallCheck check) {
  stall_check = check;
}

LineStallCheck CurrentLineStallCheck() {
  return stall_check;
}

}  // namespace door::platform
