// The sysop's local keyboard: a read that never blocks and yields the PC's
// keys: one byte for a key with a character code, byte 0 and the scan code
// for the others (F1-F10, arrows, Home, End, PgUp, PgDn, Ins, Del).
// Somewhat over 400 lines with its source: most of it is the decoder's
// tables, a switch per sequence form with a line per key, read together
// with the decoder that walks them.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "door/platform/wake_deadlines.h"

namespace door::platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key, or empty when none is waiting. Never blocks.
  virtual std::string ReadKey() = 0;
  // A descriptor that becomes readable when a key may be waiting, or -1.
  virtual int WaitFd() const { return -1; }
  // How long a wait may sleep before the keyboard must be looked at though
  // its descriptor says nothing (a held lone ESC becoming final), or
  // kNoDeadline. A keyboard without a descriptor can wake no wait, so it
  // is looked at every kLookEverySeconds unless it says otherwise.
  virtual double SecondsUntilLook() const {
    return WaitFd() >= 0 ? kNoDeadline : kLookEverySeconds;
  }
};

// No keyboard at all (the local screen lives in memory only).
class NoKeyboard : public Keyboard {
 public:
  std::string ReadKey() override { return {}; }
  double SecondsUntilLook() const override { return kNoDeadline; }  // no key ever comes
};

// How far a terminal's byte stream has been read into keys: the bytes held
// of a sequence that is not finished yet, and whether the rest of an
// over-long one is still being thrown away. Both the sysop's terminal and
// the caller's line keep one of these.
struct KeyScan {
  std::string pending;
  bool discarding = false;
};

enum class KeyStep {
  kKey,      // `key` holds the next key, its bytes are gone from pending
  kWait,     // pending holds the start of a sequence: more bytes may finish it
  kDropped,  // bytes that make no key (an unknown sequence) are gone
};

// Sequences longer than this are garbage, not keys.
inline constexpr size_t kMaxKeySequence = 16;

// Reads the next key off the front of scan.pending: one byte for a key with
// a character code (DEL, which terminals send for Backspace, is 8), byte 0
// and the PC scan code for a cursor, editing or function key sent as an
// ANSI sequence (CSI and SS3 forms; parameters and modifiers such as
// Ctrl-Up are read and the plain key given). Pure: no clock, no device.
// With timed_out, no more bytes are coming for what is held, so it never
// waits: a lone ESC is the Esc key, and a sequence cut short is dropped.
// A keypad in application mode (ESC O p for its 0, ESC O M for its Enter)
// gives the characters its keys show. ESC followed by a byte that starts
// no sequence, and ESC O followed by a byte that makes no key, give Esc and
// then those bytes as keys of their own, so typed text is never lost.
// Needs scan.pending not empty.
KeyStep DecodeKey(KeyScan& scan, bool timed_out, std::string& key);

// Turns a terminal's byte stream into PC keys. Feed it bytes as they arrive
// with the time they arrived; a lone ESC becomes key 27 once no further byte
// of a sequence has come for kEscapeWaitSeconds.
// Sequences it does not know, and any longer than kMaxSequence bytes, are
// dropped whole; modifiers (Ctrl, Shift, Alt) are ignored.
class KeyDecoder {
 public:
  static constexpr double kEscapeWaitSeconds = 0.05;
  // Longer than any key's sequence: a run this long is garbage, not a key.
  static constexpr size_t kMaxSequence = kMaxKeySequence;

  void Feed(std::string_view bytes, double now);
  // The next complete key, or empty. `now` decides when a lone ESC is final.
  std::string Next(double now);
  // Whether bytes of an unfinished sequence are held.
  bool Holding() const { return !scan_.pending.empty(); }
  // Seconds from `now` until what is held becomes final without another
  // byte (a lone ESC the Esc key), or kNoDeadline when nothing is held.
  double SecondsToFinal(double now) const;

 private:
  KeyScan scan_;
  std::deque<std::string> ready_;  // keys made final by a pause before later bytes
  double last_byte_time_ = 0;
};

}  // namespace door::platform
