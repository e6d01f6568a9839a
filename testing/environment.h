// The process's environment as a test sets it: a variable set (or, for
// nullptr, removed) for as long as the guard lives, and put back as it was;
// and the door's settings read from it, such as the idle limit, read afresh.
#pragma once

#include <cstdlib>
#include <string>

#include "door/platform/global_reset.h"

namespace door::testing {

class EnvironmentGuard {
 public:
  EnvironmentGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentGuard() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// DOOR_IDLE_LIMIT as a test sets it (nullptr: unset), while it lives: the
// door settles its idle limit from it at the next use, as a new process
// would, and settles it afresh once the setting is put back.
class IdleLimitSetting {
 public:
  explicit IdleLimitSetting(const char* value) : setting_("DOOR_IDLE_LIMIT", value) {
    platform::ResetGlobal("idle limit");
  }
  ~IdleLimitSetting() { platform::ResetGlobal("idle limit"); }
  IdleLimitSetting(const IdleLimitSetting&) = delete;
  IdleLimitSetting& operator=(const IdleLimitSetting&) = delete;

 private:
  EnvironmentGuard setting_;
};

}  // namespace door::testing
