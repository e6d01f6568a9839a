#include "door/platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "door/codec/renderer.h"
#include "door/platform/clock.h"
#include "door/platform/global_reset.h"
#include "door/platform/process.h"
#include "door/platform/read_some.h"

namespace door::platform {
namespace {

// How long the way out waits for a terminal to take the end of the last
// frame and the restoring bytes: a live terminal takes them at once, a
// frozen one never will, and the door must end within a second of a hang-up.
constexpr double kRestoreWriteSeconds = 0.25;

// Plain colours and the cursor back, then a fresh line below the status
// row (the last row drawn, whatever the terminal's height), so the shell's
// next output comes under the door's last screen and never over it.
constexpr char kRestoreBytes[] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

// The sysop's terminals as the signal handlers see them: plain data, filled
// at open, given up on the way out; nothing a handler could meet half made.
struct SignalTerminal {
  volatile sig_atomic_t in_use = 0;
  volatile sig_atomic_t raw_now = 0;  // the door holds it raw: a stop or a crash gives it back
  volatile sig_atomic_t stopped = 0;  // given back for a stop: taken again on continue
  int in_fd = -1;
  int out_fd = -1;
  bool borrowed = false;  // out_fd is the shared description: non-blocking for the write only
  bool have_termios = false;
  termios original{};
  termios raw{};
};
constexpr int kMostSignalTerminals = 4;  // the door's, a viewer's: never more
SignalTerminal signal_terminals[kMostSignalTerminals];
int signal_terminal_count = 0;
const GlobalKept signal_terminals_kept("the terminals the signal handlers restore",
                                       signal_terminals, signal_terminal_count);

// Async-signal-safe: write, fcntl and tcsetattr only, and a frozen
// terminal gets one non-blocking try.
void RestoreForSignal() {
  for (int i = 0; i < signal_terminal_count; ++i) {
    SignalTerminal& t = signal_terminals[i];
    if (!t.raw_now) continue;
    t.raw_now = 0;
    t.stopped = 1;
    const int flags = t.borrowed ? fcntl(t.out_fd, F_GETFL) : -1;
    if (flags >= 0) (void)fcntl(t.out_fd, F_SETFL, flags | O_NONBLOCK);
    (void)!write(t.out_fd, kRestoreBytes, sizeof kRestoreBytes - 1);
    if (flags >= 0) (void)fcntl(t.out_fd, F_SETFL, flags);
    if (t.have_termios) (void)tcsetattr(t.in_fd, TCSANOW, &t.original);
  }
}

void ResumeAfterSignal() {
  for (int i = 0; i < signal_terminal_count; ++i) {
    SignalTerminal& t = signal_terminals[i];
    if (!t.stopped) continue;
    t.stopped = 0;
    if (t.have_termios) (void)tcsetattr(t.in_fd, TCSANOW, &t.raw);
    t.raw_now = 1;
  }
}

// A slot for a terminal just opened, or nullptr when all are taken (that
// terminal is then restored on the ordinary ways out only).
SignalTerminal* TakeSignalSlot() {
  if (signal_terminal_count == 0) AtSignalRestore(&RestoreForSignal, &ResumeAfterSignal);
  for (int i = 0; i < kMostSignalTerminals; ++i) {
    SignalTerminal& slot = signal_terminals[i];
    if (slot.in_use) continue;
    slot.raw_now = 0;
    slot.stopped = 0;
    slot.in_use = 1;
    if (i >= signal_terminal_count) signal_terminal_count = i + 1;
    return &slot;
  }
  return nullptr;
}

// Holds off the handlers while the door itself gives the terminal back.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

// What the exit path needs to put the terminal back. Shared with the exit
// step, which may run after the terminal object is gone (or never be run).
struct RestoreState {
  int in_fd = -1;
  int out_fd = -1;
  std::unique_ptr<NonBlockingOutput> output;
  std::string unwritten;  // the rest of a frame the terminal has not taken yet
  bool have_termios = false;
  termios original{};
  SignalTerminal* for_signals = nullptr;
  bool done = false;

  void Run() {
    if (done) return;
    done = true;
    if (for_signals) {
      const SignalsHeld held;
      for_signals->raw_now = 0;
      for_signals->stopped = 0;
      for_signals->in_use = 0;
      for_signals = nullptr;
    }
    // Plain colours, the cursor back, and the shell's prompt below the
    // door's last screen. On a terminal of 25 rows or fewer the line end
    // scrolls the top row away, so that the status line stays the last
    // thing seen above the prompt. The rest of a frame goes first, so no
    // sequence is left half written.
    const std::string bytes = std::move(unwritten) + kRestoreBytes;
    (void)output->WriteWithin(bytes, kRestoreWriteSeconds);
    if (have_termios) {
      while (tcsetattr(in_fd, TCSANOW, &original) < 0 && errno == EINTR) {
      }
    }
  }
};

}  // namespace

struct SysopTerminal::Saved {
  std::shared_ptr<RestoreState> state = std::make_shared<RestoreState>();
};

SysopTerminal::SysopTerminal(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), saved_(std::make_unique<Saved>()) {}

std::unique_ptr<SysopTerminal> SysopTerminal::Open(int in_fd, int out_fd) {
  if (!isatty(out_fd)) return nullptr;
  std::unique_ptr<SysopTerminal> terminal(new SysopTerminal(in_fd, out_fd));
  RestoreState& state = *terminal->saved_->state;
  state.in_fd = in_fd;
  state.out_fd = out_fd;
  state.output = std::make_unique<NonBlockingOutput>(out_fd);
  termios raw{};
  if (isatty(in_fd) && tcgetattr(in_fd, &state.original) == 0) {
    raw = state.original;
    // Every key reaches the door as typed: no echo, no line editing, and
    // Ctrl-C, Ctrl-Z, Ctrl-S are keys, not signals or flow control.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // A read returns at once with what is there. O_NONBLOCK is never set:
    // standard input and output share one open file description, and the
    // sysop's screen would then fail its writes with EAGAIN.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd, TCSANOW, &raw) == 0) state.have_termios = true;
  }
  // What a stop or a fatal signal needs to give the terminal back.
  if (SignalTerminal* slot = TakeSignalSlot()) {
    slot->in_fd = in_fd;
    slot->out_fd = state.output->fd();
    slot->borrowed = !state.output->OwnDescription();
    slot->have_termios = state.have_termios;
    slot->original = state.original;
    slot->raw = raw;
    slot->raw_now = 1;
    state.for_signals = slot;
  }
  std::shared_ptr<RestoreState> shared = terminal->saved_->state;
  AtExitRestore([shared] { shared->Run(); });
  return terminal;
}

SysopTerminal::~SysopTerminal() {
  Restore();
}

void SysopTerminal::Present(const codec::Frame& frame) {
  if (restored_) return;  // the terminal belongs to the shell again
  RestoreState& state = *saved_->state;
  // A frame the terminal took only in part is finished first: until then
  // the terminal shows part of it, and nothing else can be drawn on that.
  if (!state.unwritten.empty()) {
    state.unwritten.erase(0, state.output->Write(state.unwritten));
    if (!state.unwritten.empty()) return;
    last_ = std::move(drawing_);
    drawing_.reset();
  }
  // Asked at every draw: a terminal opened by name (DOOR_CONSOLE) is nobody's
  // controlling terminal and sends no SIGWINCH.
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0) size = winsize{};
  const codec::View view = codec::ViewFor(size.ws_row, size.ws_col, frame, &view_);
  // A resized terminal may have moved or dropped what it showed.
  if (TakeResizeSignal() || view != view_) last_.reset();
  view_ = view;
  if (last_ && *last_ == frame) return;
  std::string bytes = codec::RenderFrame(last_ ? &*last_ : nullptr, frame, view_);
  const size_t written = state.output->Write(bytes);
  if (written == bytes.size()) {
    last_ = frame;
    return;
  }
  // The terminal is not taking it all now: the rest waits, and the screens
  // drawn meanwhile are skipped (the next one after it is drawn from it).
  bytes.erase(0, written);
  state.unwritten = std::move(bytes);
  drawing_ = frame;
}

NonBlockingOutput& SysopTerminal::Output() {
  return *saved_->state->output;
}

double SysopTerminal::SecondsUntilLook() const {
  static_assert(codec::KeyDecoder::kNothingHeld == kNoDeadline);
  return decoder_.SecondsToFinal(MonotonicSeconds());
}

int SysopTerminal::RoomWaitFd() const {
  if (restored_ || saved_->state->unwritten.empty()) return -1;
  return out_fd_;
}

std::string SysopTerminal::ReadKey() {
  double now = MonotonicSeconds();
  std::string key = decoder_.Next(now);
  if (!key.empty() || in_fd_ < 0) return key;
  pollfd pfd{in_fd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&pfd, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return key;
  if (pfd.revents & POLLIN) {
    char buffer[256];
    const ReadResult got = ReadSome(in_fd_, buffer, sizeof buffer);
    if (got.kind == ReadResult::kBytes) {
      now = MonotonicSeconds();
      decoder_.Feed(std::string_view(buffer, got.bytes), now);
    } else if (got.kind != ReadResult::kNotReady) {
      // Readable but nothing to read: the end of a redirected input, or a
      // terminal that has gone. No more local keys, and no busy wait on a
      // descriptor that is always ready.
      in_fd_ = -1;
    }
  } else if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    in_fd_ = -1;
  }
  return decoder_.Next(now);
}

void SysopTerminal::Restore() {
  restored_ = true;
  saved_->state->Run();
}

}  // namespace door::platform
