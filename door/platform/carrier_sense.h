// Whether the caller is still there, read in one place: DCD on a line with
// modem-control lines, else whether the far end has gone (POLLHUP, a read of
// 0, EIO). How is decided once, when the line opens, never per byte. The
// door asks before every byte or block it sends, so the answer is cached:
// the line is looked at at most every few milliseconds, and the clock itself
// read only once in many questions. Also the modem-control lines themselves
// (DTR, RTS, the modem status). Sends and reads no bytes of the caller's.
#pragma once

#include <chrono>

#include "door/platform/wake_deadlines.h"

namespace door::platform {

// Whether tty `fd` has modem-control lines (a pseudo-terminal has none).
bool HasModemLines(int fd);
// Raises DTR and RTS on tty `fd`: after the settings, so the modem sees DTR
// only on a line that is ready. A line without them says so; no failure.
void RaiseDtrAndRts(int fd);

// The modem status byte from two readings of the modem lines (TIOCM_* bits):
// bit 7 DCD, 6 RI, 5 DSR, 4 CTS as they are now; bit 3 DCD changed, 2 RI
// went off, 1 DSR changed, 0 CTS changed since `lines_before`.
int ModemStatusByte(int lines_now, int lines_before);

class CarrierSense {
 public:
  // A line just opened: `tty_fd` (or -1) holds its modem lines when
  // `modem_lines`; `read_fd` and `write_fd` are where the far end shows.
  // With modem lines, DCD is read now.
  void Start(int tty_fd, int read_fd, int write_fd, bool modem_lines);
  // No line: nothing is lost, nothing is looked at.
  void Stop() { *this = CarrierSense{}; }

  // The answer as last found.
  bool Lost() const { return lost_ || dcd_low_; }
  // Whether the line is due a look: counts the question, and reads the
  // clock once in kQuestionsPerClock questions.
  bool Due();
  // What looking at the line found.
  enum class Look {
    kDone,       // the answer is up to date
    kReadFirst,  // the far end is going and sent bytes first: read them; the
                 // read that meets the end marks the loss (MarkLost)
  };
  // Looks at the line now; the next look is due a cache time later.
  Look LookNow();
  // A wait has just ended: the next question looks at the line itself, so a
  // caller who hung up during the wait is heard at once.
  void Restart() {
    questions_until_clock_ = 0;
    next_look_ = {};
  }
  // The line is gone for good (hung up, closed, reset).
  void MarkLost() { lost_ = true; }
  bool Gone() const { return lost_; }

  bool ModemLines() const { return modem_lines_; }
  // A drop of DCD wakes no wait: while the caller is there on a line with
  // modem lines, a waiting door looks every kProbeSeconds. Any other line's
  // hang-up wakes the wait by itself (kNoDeadline). A probe, not TIOCMIWAIT
  // in a helper thread: such a thread would take the door's signals unless
  // it held them all off, would need a pipe of its own to end the wait, and
  // not every serial driver (USB adapters among them) answers TIOCMIWAIT.
  static constexpr double kProbeSeconds = 0.1;
  double SecondsUntilProbe() const { return modem_lines_ && !lost_ ? kProbeSeconds : kNoDeadline; }
  // Raises or drops DTR; nothing without a tty.
  void SetDtr(bool on) const;
  // The modem lines' status byte, and what changed since the last call.
  // Only for a line with modem lines.
  int ModemStatus();

 private:
  Look LookAtFarEnd();

  int tty_fd_ = -1;
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool modem_lines_ = false;
  bool lost_ = false;     // the line is gone for good
  bool dcd_low_ = false;  // the last DCD reading
  std::chrono::steady_clock::time_point next_look_{};
  int questions_until_clock_ = 0;  // questions left before the clock is read again
  int last_status_lines_ = 0;
};

}  // namespace door::platform
