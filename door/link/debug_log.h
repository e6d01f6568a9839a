// The record of fatal errors: one line appended to DEBUG.MUL, then the end
// of the door.
#pragma once

namespace door {

[[noreturn]] void DebugLog();

}  // namespace door
