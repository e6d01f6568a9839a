// The library's globals in unit tests: one started over by the name it
// registered under (door/platform/global_reset.h), for a test that must
// start one over in its middle. A name that no global has fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "door/platform/global_reset.h"

namespace door::testing {

inline void ResetGlobal(std::string_view name) {
  EXPECT_TRUE(platform::ResetGlobal(name)) << "no global registered as " << name;
}

}  // namespace door::testing
