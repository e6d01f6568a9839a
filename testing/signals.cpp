#include "testing/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "door/platform/global_reset.h"
#include "door/platform/process.h"

namespace door::testing {

void RaiseHangupSignal() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    platform::InstallSignalHandlers();
    // The door makes these a hang-up; a test run by hand must still stop on
    // Ctrl-C, and one a test runner ends must end.
    for (int signal_number : {SIGINT, SIGTERM, SIGQUIT}) signal(signal_number, SIG_DFL);
  }
  raise(SIGHUP);  // handled before raise returns: no other thread takes it
  EXPECT_TRUE(platform::HangupSignalled());
}

void ClearSignalFlags() {
  EXPECT_TRUE(platform::ResetGlobal("signal flags"));
}

}  // namespace door::testing
