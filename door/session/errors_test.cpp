/*
 * Checks the single error handler and the last error code, which live in one static state shared
 * by the whole process. Each test therefore starts with a FakeMachine and expects no handler or
 * code left from an earlier one.
 */
#include "door/session/errors.h"

#include <gtest/gtest.h>

#include <vector>

#include "door/platform/global_reset.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

TEST(RaiseError, WithoutHandlerReportsNotResumedAndRecordsTheCode) {
  testing::FakeMachine m;
  EXPECT_EQ(LastError(), 0);
  EXPECT_FALSE(RaiseError(kErrorCarrierLost));
  EXPECT_EQ(LastError(), 255);
}

TEST(RaiseError, HandlerGetsTheCodeAndSeesItAsLastError) {
  testing::FakeMachine m;
  std::vector<int> seen;
  std::vector<int> last_inside;
  SetErrorHandler([&](int code) {
    seen.push_back(code);
    last_inside.push_back(LastError());
  });
  EXPECT_TRUE(RaiseError(kErrorTimeExpired));
  EXPECT_TRUE(RaiseError(kErrorFunctionKey));
  EXPECT_EQ(seen, (std::vector<int>{254, 253}));
  // A handler that logs the error finds its number already recorded.
  EXPECT_EQ(last_inside, (std::vector<int>{254, 253}));
  EXPECT_EQ(LastError(), 253);
}

TEST(SetErrorHandler, EmptyHandlerRemovesIt) {
  testing::FakeMachine m;
  int calls = 0;
  SetErrorHandler([&](int) { ++calls; });
  // nullptr becomes an empty std::function, which RaiseError tests as false; it then reports that
  // nothing resumed the door.
  SetErrorHandler(nullptr);
  EXPECT_FALSE(RaiseError(kErrorCarrierLost));
  EXPECT_EQ(calls, 0);
}

TEST(SetErrorHandler, HandlerMayReplaceItselfWhileRunning) {
  testing::FakeMachine m;
  int first = 0;
  int second = 0;
  // RaiseError runs a copy of the handler. Without it, the inner SetErrorHandler would destroy the
  // running lambda and its captures before the second ++first. The first raise takes `first` to 2,
  // the next one reaches only the replacement.
  SetErrorHandler([&](int) {
    ++first;
    SetErrorHandler([&](int) { ++second; });
    ++first;  // still alive after being replaced
  });
  EXPECT_TRUE(RaiseError(kErrorCarrierLost));
  EXPECT_TRUE(RaiseError(kErrorCarrierLost));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

TEST(ErrorsReset, ANewTestForgetsTheHandlerAndTheLastError) {
  testing::FakeMachine m;
  SetErrorHandler([](int) {});
  // Leaves 255 as the last error, so the 0 expected below can only come from the reset.
  RaiseError(kErrorCarrierLost);
  platform::ResetGlobals();
  EXPECT_EQ(LastError(), 0);
  EXPECT_FALSE(RaiseError(kErrorTimeExpired));
}

}  // namespace
}  // namespace door
