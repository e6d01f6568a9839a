#include "door/platform/caller_line.h"

#include "door/platform/global_reset.h"

namespace door::platform {
namespace {

// The door's watches, asked while output waits for a line that takes none.
LineStallCheck stall_check = nullptr;
const GlobalReset stall_check_reset(
    "line stall check", [] { stall_check = nullptr; }, stall_check);

}  // namespace

void SetLineStallCheck(LineStallCheck check) {
  stall_check = check;
}

LineStallCheck CurrentLineStallCheck() {
  return stall_check;
}

}  // namespace door::platform
