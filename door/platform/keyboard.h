// The sysop's local keyboard: a read that never blocks and yields the PC's
// keys: one byte for a key with a character code, byte 0 and the scan code
// for the others (F1-F10, arrows, Home, End, PgUp, PgDn, Ins, Del). The
// device side only: a terminal's bytes become keys in codec/key_decoder.h.
#pragma once

#include <string>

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

}  // namespace door::platform
