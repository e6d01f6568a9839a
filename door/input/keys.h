// Keys from the sysop's keyboard and the caller's modem, one poll at a time,
// and the erase that editing prompts use on both screens.
#pragma once

#include <cstdint>
#include <string>

#include "door/link/idle_limit.h"

namespace door {

// One poll of the sysop's keyboard and then the caller's line. A caller's
// ANSI key sequence (an arrow, Home, a function key) comes back whole as
// the local keyboard's two-byte key, and byte 127 as Backspace (8).
std::string GetKey();
// One raw byte from the caller's line, or empty.
std::string ModemKey();
// Every raw byte waiting from the caller, a sequence GetKey held included.
std::string DrainModemInput();
void EraseChars(int16_t count);

// Sleeps in the kernel until a key or a byte may have come, at most a tenth
// of a second, so a polling loop costs no CPU while nobody types.
void IdleForKey();

// One prompt's count of seconds without a key. A prompt starts it when it
// starts waiting, tells it of every key that arrives (taken or refused),
// and checks it on every pass that found none. The count only ends a door
// nobody types at; it never sleeps and never reads a key itself.
class IdleCount {
 public:
  IdleCount();
  void KeyCame();
  // Once no key has come for the limit: tells the caller and the sysop,
  // then ends the door through DoorShutdown.
  void Check();

 private:
  double since_ = 0.0;
};

}  // namespace door
