// Waits of whole seconds that go on watching the carrier and throw away the
// keys typed meanwhile, and the hang-up made of them (DTR dropped and raised
// a second apart). They read keys only to discard them and print nothing.
#pragma once

#include <cstdint>

namespace door {

// Waits until `seconds` seconds after the clock's time rounded to a whole
// second, watching the carrier and throwing away the keys typed meanwhile;
// returns early when a trapped carrier loss resumed the door.
void WaitSeconds(int16_t seconds);
// Flushes the line, then drops DTR and raises it twice, a second apart, so
// the caller's modem hangs up; it leaves DTR raised and the port open.
void HangUp();

}  // namespace door
