#include "door/platform/process.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "door/platform/global_reset.h"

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
// A signal came since the last sleep began: the next one must not start.
volatile sig_atomic_t wake_flag = 0;
const GlobalReset signal_flags_reset(
    "signal flags",
    [] {
      hangup_flag = 0;
      resize_flag = 0;
      wake_flag = 0;
    },
    hangup_flag, resize_flag, wake_flag);
const GlobalReset tail_reset(
    "command tail", [] { Tail().clear(); }, Tail());
bool signal_handlers_installed = false;

// The signal handlers' own steps: a fixed table filled before the handlers
// are installed, read by them without a lock or an allocation.
struct SignalSteps {
  SignalSafeStep restore;
  SignalSafeStep resume;
};
constexpr int kMostSignalSteps = 8;  // a terminal or two; more are never made
SignalSteps signal_steps[kMostSignalSteps] = {};
volatile sig_atomic_t signal_step_count = 0;

// The fatal signals whose default would leave the sysop's terminal raw,
// and what each was set to before the door's handler (the default, or a
// sanitizer's report), which takes over after the restore.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction fatal_before[sizeof kFatalSignals / sizeof kFatalSignals[0]] = {};

// Read by the signal handlers, or run on every way out, tests' included.
const GlobalKept signal_state_kept("the signal handlers' tables and the steps of the way out",
                                   signal_steps, signal_step_count, fatal_before, Steps(),
                                   signal_handlers_installed);

void RunRestoreSteps() {
  for (sig_atomic_t i = signal_step_count; i > 0; --i) {
    if (signal_steps[i - 1].restore) signal_steps[i - 1].restore();
  }
}

void RunResumeSteps() {
  for (sig_atomic_t i = 0; i < signal_step_count; ++i) {
    if (signal_steps[i].resume) signal_steps[i].resume();
  }
}

// The signals that end a sleep: those that set a flag, and the stop.
constexpr int kWakeSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH, SIGCONT, SIGTSTP};

extern "C" void OnHangupSignal(int) {
  hangup_flag = 1;
  wake_flag = 1;
}
extern "C" void OnResizeSignal(int) {
  resize_flag = 1;
  wake_flag = 1;
}

extern "C" void OnStopSignal(int) {
  const int saved_errno = errno;
  // The shell gets its terminal back as the door stops...
  RunRestoreSteps();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  // ...and the door takes it again, drawn anew, when it goes on.
  sigaction(SIGTSTP, &ours, nullptr);
  RunResumeSteps();
  resize_flag = 1;
  wake_flag = 1;
  errno = saved_errno;
}

extern "C" void OnFatalSignal(int signal_number, siginfo_t* info, void*) {
  RunRestoreSteps();
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    if (kFatalSignals[i] == signal_number) sigaction(signal_number, &fatal_before[i], nullptr);
  }
  // A fault comes again as the instruction runs again, now to the action it
  // had before, with its own address for a sanitizer's report. One that was
  // sent (kill, abort) is sent again, delivered once this handler returns.
  if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

}  // namespace

void AtExitRestore(std::function<void()> step) {
  Steps().push_back(std::move(step));
}

void AtSignalRestore(SignalSafeStep restore, SignalSafeStep resume) {
  if (signal_step_count >= kMostSignalSteps) return;
  signal_steps[signal_step_count] = SignalSteps{restore, resume};
  signal_step_count = signal_step_count + 1;
}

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

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

void SetCommandTail(std::string tail) {
  Tail() = std::move(tail);
}
const std::string& GetCommandTail() {
  return Tail();
}

void InstallSignalHandlers() {
  if (signal_handlers_installed) return;
  signal_handlers_installed = true;
  struct sigaction sa {};
  sa.sa_handler = OnHangupSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() ends at once
  // The sysop's Ctrl-C or Ctrl-\ reaches the door as a key in raw mode; as
  // a signal (a kill, a terminal not in raw mode) it ends the door cleanly.
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT})
    sigaction(signal_number, &sa, nullptr);
  sa.sa_handler = OnResizeSignal;
  sigaction(SIGWINCH, &sa, nullptr);
  sigaction(SIGCONT, &sa, nullptr);
  // Signals that mean nothing to a door must not end a caller's session.
  // A write to a line whose far end has gone must fail with EPIPE, not kill
  // the door before it can restore the sysop's terminal; a write past the
  // file size limit must fail with EFBIG, so a board save that does not fit
  // is reported instead of killing the door.
  for (int signal_number : {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ})
    signal(signal_number, SIG_IGN);
  // Everything else the handler of a stop or a fatal signal might meet is
  // held off while it runs.
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigfillset(&stop.sa_mask);
  sigdelset(&stop.sa_mask, SIGCONT);
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &stop, nullptr);
  struct sigaction fatal {};
  fatal.sa_sigaction = OnFatalSignal;
  fatal.sa_flags = SA_SIGINFO;
  sigfillset(&fatal.sa_mask);
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    sigaction(kFatalSignals[i], &fatal, &fatal_before[i]);
  }
}

bool HangupSignalled() {
  return hangup_flag != 0;
}
bool TakeResizeSignal() {
  if (resize_flag == 0) return false;
  resize_flag = 0;
  return true;
}

int SleepUntilReady(pollfd* fds, unsigned long count, double seconds) {
  if (!(seconds > 0)) seconds = 0;  // NaN too
  if (seconds > 86400) seconds = 86400;
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds);
  wait.tv_nsec = static_cast<long>(std::ceil((seconds - static_cast<double>(wait.tv_sec)) * 1e9));
  if (wait.tv_nsec > 999999999) wait.tv_nsec = 999999999;
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : kWakeSignals) sigaddset(&held, signal_number);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  int ready = -1;
  if (wake_flag == 0) {
    // The mask from before lets the signals in for the sleep alone.
    ready = ppoll(fds, static_cast<nfds_t>(count), &wait, &before);
  }
  // Still held off: whatever comes from here on lands after the mask is
  // restored, and ends the next sleep.
  wake_flag = 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return ready;
}

int SleepUntilReady(std::initializer_list<int> readable, int writable, double seconds) {
  std::vector<pollfd> fds;
  fds.reserve(readable.size() + 1);
  // poll passes over a negative descriptor, so -1 needs no sorting out.
  for (int fd : readable) fds.push_back(pollfd{fd, POLLIN, 0});
  fds.push_back(pollfd{writable, POLLOUT, 0});
  return SleepUntilReady(fds.data(), fds.size(), seconds);
}

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}

std::string LastCallError() {
  const int error = errno;  // before anything else can change it
  return std::strerror(error);
}

}  // namespace door::platform
