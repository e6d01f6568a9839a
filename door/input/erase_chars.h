// The erase that editing prompts use: characters rubbed out on both
// screens, as the caller's terminal rubs them out for the same bytes.
#pragma once

#include <cstdint>

namespace door {

void EraseChars(int16_t count);

}  // namespace door
