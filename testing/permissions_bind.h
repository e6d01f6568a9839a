// Makes file permissions bind the test even when it runs as root: the
// tests of unreadable files and read-only directories must fail the door's
// way on every machine, CI's (root) included. Root is held to permissions
// once it lacks the capabilities that override them; they are dropped from
// this thread's effective set for the guard's life and raised again after
// (they stay permitted, so nothing is lost for the tests that follow).
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace door::testing {

class PermissionsBind {
 public:
  PermissionsBind() {
    if (geteuid() != 0) return;  // permissions bind everybody else already
    if (!Get(saved_)) {
      problem_ = "capget failed: cannot drop root's file capabilities";
      return;
    }
    __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) lowered[i] = saved_[i];
    for (int capability : kOverrides) {
      lowered[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    }
    if (!Set(lowered)) {
      problem_ = "capset failed: cannot drop root's file capabilities";
      return;
    }
    dropped_ = true;
  }
  ~PermissionsBind() {
    if (dropped_) (void)Set(saved_);
  }
  PermissionsBind(const PermissionsBind&) = delete;
  PermissionsBind& operator=(const PermissionsBind&) = delete;

  // Empty when permissions now bind this thread, else what went wrong.
  const std::string& problem() const { return problem_; }

 private:
  static constexpr int kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

  static bool Get(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
  }
  static bool Set(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
  }

  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
  std::string problem_;
  bool dropped_ = false;
};

}  // namespace door::testing
