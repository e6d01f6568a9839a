// Signals for unit tests: a real SIGHUP, sent to the test's own process and
// handled by the door's own handler, so a test sees the flag set exactly as
// a hung-up door does; and the door's signal flags started over.
#pragma once

namespace door::testing {

// Installs the door's handlers (once; an interrupt, a quit or a
// termination of the test process keep their usual effect) and raises
// SIGHUP: HangupSignalled() is true once it returns.
void RaiseHangupSignal();

// Forgets what signals have come (the hang-up and the resize flags).
void ClearSignalFlags();

}  // namespace door::testing
