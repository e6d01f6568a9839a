// Keys from the sysop's keyboard and the caller's modem, one poll at a time,
// and the erase that editing prompts use on both screens.
#pragma once

#include <cstdint>
#include <string>

namespace door {

std::string GetKey();
std::string ModemKey();
std::string DrainModemInput();
void EraseChars(int16_t count);

// Sleeps in the kernel until a key or a byte may have come, at most a tenth
// of a second, so a polling loop costs no CPU while nobody types.
void IdleForKey();

}  // namespace door
