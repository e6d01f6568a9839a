#include "door/session/errors.h"

#include <utility>

#include "door/platform/global_reset.h"

namespace door {
namespace {

struct ErrorState {
  ErrorHandler handler;
  int last = 0;
};

ErrorState& State() {
  static ErrorState state;
  return state;
}
const platform::GlobalReset errors_reset(
    "errors", [] { State() = ErrorState{}; }, State());

}  // namespace

void SetErrorHandler(ErrorHandler handler) {
  State().handler = std::move(handler);
}

bool RaiseError(int code) {
  // Recorded before the handler runs: a handler that logs the error and ends
  // the door writes this number into its record.
  State().last = code;
  if (!State().handler) return false;
  // A copy, so a handler that installs another one does not destroy itself
  // while it runs.
  ErrorHandler handler = State().handler;
  handler(code);
  return true;
}

int LastError() {
  return State().last;
}

}  // namespace door
