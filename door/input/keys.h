// Keys from the sysop's keyboard and the caller's modem, one poll at a time,
// and the erase that editing prompts use on both screens.
#pragma once

#include <cstdint>
#include <string>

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
// For tests: forgets the caller's half-read key sequence.
void ResetCallerKeysForTest();

// Sleeps in the kernel until a key or a byte may have come, at most a tenth
// of a second, so a polling loop costs no CPU while nobody types.
void IdleForKey();

// The sysop's inactivity limit at prompts in seconds, 0 for none. Read from
// DOOR_IDLE_LIMIT once, on first use.
int32_t IdleLimitSeconds();
// The limit a setting's text gives: whole seconds, blanks around them
// allowed, at most one day. Unset (nullptr), empty, 0 or anything but
// digits gives 0: no limit, so a mistyped setting never ends a call early.
int32_t ParseIdleLimit(const char* text);
// For tests: a limit of their own, or back to reading the environment.
void SetIdleLimitForTest(int32_t seconds);
void ResetIdleLimitForTest();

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
