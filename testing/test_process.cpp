/*
 * Restores first, then throws the code for RunUntilExit to catch.
 */
#include "testing/test_process.h"

namespace door::testing {

void TestProcess::Exit(int code) {
  platform::RestoreAll();
  throw ExitRequest{code};
}

}  // namespace door::testing
