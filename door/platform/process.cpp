#include "door/platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace door::platform {
namespace {

std::vector<std::function<void()>>& Steps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

std::string& Tail() {
  static std::string tail;
  return tail;
}

volatile sig_atomic_t hangup_flag = 0;
volatile sig_atomic_t resize_flag = 0;

extern "C" void OnHangupSignal(int) { hangup_flag = 1; }
extern "C" void OnResizeSignal(int) { resize_flag = 1; }

}  // namespace

void AtExitRestore(std::function<void()> step) { Steps().push_back(std::move(step)); }

void RestoreAll() {
  // Taken out first so a step that ends the process again cannot loop.
  auto steps = std::move(Steps());
  Steps().clear();
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
}

void RealProcess::Exit(int code) {
  RestoreAll();
  std::exit(code);
}

void TestProcess::Exit(int code) {
  RestoreAll();
  throw ExitRequest{code};
}

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

void SetCommandTail(std::string tail) { Tail() = std::move(tail); }
const std::string& GetCommandTail() { return Tail(); }

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnHangupSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() ends at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = OnResizeSignal;
  sigaction(SIGWINCH, &sa, nullptr);
  // A write to a line whose far end has gone must fail with EPIPE, not kill
  // the door before it can restore the sysop's terminal.
  signal(SIGPIPE, SIG_IGN);
  // Likewise a write past the file size limit must fail with EFBIG, so a
  // board save that does not fit is reported instead of killing the door.
  signal(SIGXFSZ, SIG_IGN);
}

bool HangupSignalled() { return hangup_flag != 0; }
bool TakeResizeSignal() {
  if (resize_flag == 0) return false;
  resize_flag = 0;
  return true;
}
void ClearSignalFlags() { hangup_flag = 0; }
void RaiseHangupFlagForTest() { hangup_flag = 1; }

}  // namespace door::platform
