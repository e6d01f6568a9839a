// The erase that editing prompts use: characters rubbed out on both
// screens, as the caller's terminal rubs them out for the same bytes.
#pragma once

#include <cstdint>

namespace door {

// Rubs out `count` characters left of the cursor on both screens (backspace,
// blank, backspace to the caller; within the row only); 0 or less erases
// nothing.
void EraseChars(int16_t count);

}  // namespace door
