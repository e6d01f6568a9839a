// The process under the door: ending it with an exit code (the sysop's
// terminal restored first), the command tail, and the flags that signals set.
#pragma once

#include <functional>
#include <string>

namespace door::platform {

// Thrown by the test process instead of exiting.
struct ExitRequest {
  int code;
};

class Process {
 public:
  virtual ~Process() = default;
  [[noreturn]] virtual void Exit(int code) = 0;
};

// Runs every registered restore step (idempotent), then ends the process.
class RealProcess : public Process {
 public:
  [[noreturn]] void Exit(int code) override;
};

// Runs the same restore steps, then throws ExitRequest.
class TestProcess : public Process {
 public:
  [[noreturn]] void Exit(int code) override;
};

// A step that must run on every way out (restoring the sysop's terminal).
// Registered steps run once each, in reverse order, by RestoreAll.
void AtExitRestore(std::function<void()> step);
void RestoreAll();

// The command tail: the arguments joined by single blanks.
std::string CommandTail(int argc, char** argv);
void SetCommandTail(std::string tail);
const std::string& GetCommandTail();

// SIGHUP and SIGTERM only set flags; the next carrier check acts on them.
// SIGWINCH (the sysop's terminal changed its size) sets one too, and, like
// them, ends a wait at once so the screen is drawn again without delay.
// SIGPIPE and SIGXFSZ are ignored: the write that caused them fails instead.
void InstallSignalHandlers();
bool HangupSignalled();   // SIGHUP or SIGTERM arrived
bool TakeResizeSignal();  // SIGWINCH arrived since the last call
void ClearSignalFlags();  // for tests
void RaiseHangupFlagForTest();

}  // namespace door::platform
