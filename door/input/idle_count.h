// The idle limit as the prompts keep it: the seconds since the caller last
// typed, counted while a prompt waits, and the caller given back to the BBS
// once they pass the limit (door/link/idle_limit.h settles the number).
#pragma once

#include "door/platform/wake_deadlines.h"

namespace door {

// One prompt's count of seconds without a key. A prompt starts it when it
// starts waiting, tells it of every key that arrives (taken or refused),
// and checks it on every pass that found none. The count only ends a door
// nobody types at; it never sleeps and never reads a key itself.
class IdleCount {
 public:
  IdleCount();
  IdleCount(const IdleCount&) = delete;
  IdleCount& operator=(const IdleCount&) = delete;
  void KeyCame();
  // Once no key has come for the limit: tells the caller and the sysop,
  // then ends the door through DoorShutdown.
  void Check();
  // Seconds until the limit passes, kNoDeadline without one: the prompt's
  // wait wakes then for the Check, whatever else it sleeps on.
  double SecondsToLimit() const;

 private:
  double since_ = 0.0;
  platform::WakeDeadline wake_{[this] { return SecondsToLimit(); }};
};

}  // namespace door
