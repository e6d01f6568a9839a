// The erase that editing prompts use: characters rubbed out on both
// screens, as the caller's terminal rubs them out for the same bytes.
#pragma once

#include <cstdint>

namespace door {

// `count` characters left of the cursor rubbed out, one backspace, blank,
// backspace each for the caller (and the console); a count of 0 or less
// erases nothing.
void EraseChars(int16_t count);

}  // namespace door
