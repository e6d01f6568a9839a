// The trappable errors (255 carrier lost, 254 time expired, 253 local function
// key) and the host program's handler for them.
#pragma once

#include <functional>

namespace door {

// The codes the handler is given: the caller's carrier dropped, the time
// limit ran out, or the sysop pressed F1-F10 (DoorSession.FunctionKey, 1-10).
inline constexpr int kErrorCarrierLost = 255;
inline constexpr int kErrorTimeExpired = 254;
inline constexpr int kErrorFunctionKey = 253;

// Called with one of the codes above; returning from it resumes the door.
using ErrorHandler = std::function<void(int code)>;

// The host program's handler; an empty one removes it.
void SetErrorHandler(ErrorHandler handler);
// Reports an error to the handler and records it as the last error. Returns
// true when a handler ran and resumed the door, false when none is installed.
bool RaiseError(int code);
// The code of the last error that reached the handler, 0 when none.
int LastError();

}  // namespace door
