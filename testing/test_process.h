// The process of a unit test: the door's exit runs the same restore steps
// as the real one, then throws ExitRequest for the test to catch.
#pragma once

#include "door/platform/process.h"

namespace door::testing {

struct ExitRequest {
  int code;
};

class TestProcess : public platform::Process {
 public:
  [[noreturn]] void Exit(int code) override;
};

}  // namespace door::testing
