// Waits of whole seconds that go on watching the carrier and throw away the
// keys typed meanwhile, and the hang-up made of them (DTR dropped and raised
// a second apart). They read keys only to discard them and print nothing.
#pragma once

#include <cstdint>

namespace door {

void WaitSeconds(int16_t seconds);
void HangUp();

}  // namespace door
