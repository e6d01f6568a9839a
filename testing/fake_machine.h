// A fresh machine for one unit test: every global of the library started
// over (door/platform/global_reset.h), fake devices installed, the local
// screen blank, no idle limit (the developer's DOOR_IDLE_LIMIT does not
// reach the tests), and the process's exit turned into an exception the
// test can catch. Below every layer but the platform: a remote caller's
// session on it is testing/remote_caller.h's.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "door/platform/machine.h"
#include "testing/captured_console.h"
#include "testing/environment.h"
#include "testing/fake_clock.h"
#include "testing/memory_line.h"
#include "testing/queued_keyboard.h"
#include "testing/test_process.h"

namespace door::testing {

class FakeMachine {
 public:
  FakeMachine();
  ~FakeMachine();
  FakeMachine(const FakeMachine&) = delete;
  FakeMachine& operator=(const FakeMachine&) = delete;

  codec::LocalScreen& screen() { return platform::Screen(); }

  // Runs fn; returns the exit code if the door ended inside it.
  std::optional<int> RunUntilExit(const std::function<void()>& fn);

  // First, so that the devices and the tests after it see no limit.
  EnvironmentGuard no_idle_limit{"DOOR_IDLE_LIMIT", "0"};
  QueuedKeyboard keyboard;
  MemoryLine line;
  CapturedConsole console;
  FakeClock clock;
  TestProcess process;
};

// A fresh temporary directory that is the current directory while it lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string old_cwd_;
};

// The text of row `row` of the local screen with trailing blanks removed.
std::string ScreenRow(int row);

}  // namespace door::testing
