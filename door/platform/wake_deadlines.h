// The moments a waiting door must wake at although no key, no byte, no
// hang-up and no signal comes: each piece that owns one (a prompt's idle
// count, a watched prompt's time limit, a caller's held ESC) adds a source
// here for as long as its moment counts, and the door's one wait (machine.h's
// Idle) sleeps no longer than the earliest. Bookkeeping only: it reads no
// clock of its own, and sleeps nowhere.
#pragma once

#include <functional>
#include <limits>

namespace door::platform {

// No moment at all: the wait may sleep until something comes.
inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

// A device that cannot wake a wait (it has no descriptor to sleep on) is
// looked at this often, so a key or a hang-up on it is still seen at once.
inline constexpr double kLookEverySeconds = 0.1;

// One source of moments, counted from its making to its end. The source
// answers in seconds from now, on whatever clock its owner keeps; a moment
// already past counts as none (the pass that its wake brought has seen it),
// so a moment nobody acts on can never keep the door awake.
class WakeDeadline {
 public:
  explicit WakeDeadline(std::function<double()> seconds_to_moment);
  ~WakeDeadline();
  WakeDeadline(const WakeDeadline&) = delete;
  WakeDeadline& operator=(const WakeDeadline&) = delete;

  double SecondsToMoment() const;

 private:
  std::function<double()> source_;
};

// Seconds until the earliest moment of every source alive, kNoDeadline when
// none has one.
double SecondsToNextDeadline();

}  // namespace door::platform
