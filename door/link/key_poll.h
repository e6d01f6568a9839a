// The key poll: keys from the sysop's keyboard and the caller's modem, one
// poll at a time, and the nap between two polls. It reads keys and prints
// nothing; what a key means is for the prompts above it.
#pragma once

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

// Sleeps in the kernel until a key or a byte may have come, or anything
// else a polling loop's next pass could find (a hang-up, a signal, the
// earliest moment a piece of the door has asked to wake at), so a loop costs
// no CPU and wakes for nothing while nobody types.
void IdleForKey();

}  // namespace door
