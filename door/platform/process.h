// The process under the door: ending it with an exit code (the sysop's
// terminal restored first), the command tail, the flags that signals set,
// and the one sleep that those signals end.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

struct pollfd;

namespace door::platform {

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

// A step that must run on every way out (restoring the sysop's terminal).
// Registered steps run once each, in reverse order, by RestoreAll.
void AtExitRestore(std::function<void()> step);
void RestoreAll();

// What a signal handler runs for the sysop's terminal: `restore` before the
// door stops (SIGTSTP) or dies of a fatal signal, `resume` once it has been
// continued. Plain functions of async-signal-safe calls only; each must
// know for itself whether there is still something to do.
using SignalSafeStep = void (*)();
void AtSignalRestore(SignalSafeStep restore, SignalSafeStep resume);

// The command tail: the arguments joined by single blanks.
std::string CommandTail(int argc, char** argv);
void SetCommandTail(std::string tail);
const std::string& GetCommandTail();

// SIGHUP, SIGTERM, SIGINT and SIGQUIT only set a flag; the next carrier
// check acts on it, so the door ends as for a lost carrier (a board save in
// progress is finished first, exit code 0). SIGWINCH (the sysop's terminal
// changed its size) and SIGCONT set one too, and, like them, end a wait at
// once so the screen is drawn again without delay. SIGUSR1, SIGUSR2, SIGALRM
// SIGPIPE and SIGXFSZ are ignored (the write that caused them fails instead). SIGTSTP gives the
// sysop's terminal back before the door stops, and takes it again when it continues. A fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restores the terminal, then takes its course as it
// would have.
void InstallSignalHandlers();
bool HangupSignalled();   // SIGHUP, SIGTERM, SIGINT or SIGQUIT arrived
bool TakeResizeSignal();  // SIGWINCH or SIGCONT arrived since the last call: draw it all again

// The door's sleep: one ppoll on `fds` (`count` may be 0) for at most
// `seconds` (a day at the most), ended early by a descriptor that is ready
// or by any of the signals above that set a flag or stop the door. Those
// signals are held off from the moment it looks whether one came since the
// last sleep until ppoll lets them in with the sleep itself, so one that
// lands just before the sleep still ends it, and each ends one sleep only:
// a hang-up flag that stays set never keeps the door from sleeping again.
// Between sleeps they land at once, so every check of the flags sees them.
// Returns what ppoll returned (0: the time passed, -1: a signal).
int SleepUntilReady(pollfd* fds, unsigned long count, double seconds);
// The same sleep on descriptors by number: ended early once one of
// `readable` can be read or `writable` written (a hang-up or an error on
// one counts). A descriptor of -1 is no descriptor.
int SleepUntilReady(std::initializer_list<int> readable, int writable, double seconds);

// The process's standard descriptors, for the programs that name them.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
// Whether `fd` is a terminal.
bool IsTerminal(int fd);
// The text of the error that the last failed call of the C library left
// (errno's), for a program that reports a failed write to a stdio stream.
std::string LastCallError();

}  // namespace door::platform
