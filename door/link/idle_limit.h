// How long a prompt waits for a key before the door gives the caller back to
// the BBS: DOOR_IDLE_LIMIT in whole seconds (0 for none), or by default five
// minutes for a remote caller, so a caller who walks away never holds the
// node, and no limit in the sysop's own session. Only settles the number;
// the prompts keep the count.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// The limit for a remote caller when DOOR_IDLE_LIMIT is not set.
inline constexpr int32_t kDefaultIdleLimitSeconds = 300;

// Whole seconds in a setting's text, blanks around them allowed, at most a
// day (a longer limit means nothing for a call, and the bound keeps a huge
// setting from overflowing). False for anything else: "3m", "-5", "1e3".
bool ParseIdleLimit(const std::string& text, int32_t& seconds);

// Reads DOOR_IDLE_LIMIT once for the session as it now stands (DoorStart
// calls it once the line is open). A value that is no whole number of
// seconds is refused with a line in DEBUG.MUL naming it, and the default
// holds. Unset or empty: the default.
void SettleIdleLimit();

// The limit in force in seconds, 0 for none; settled on first use when
// DoorStart has not done it.
int32_t IdleLimitSeconds();

}  // namespace door
