// The prompted input: one key from a set (length -1) or a typed line (length
// 0 or more), unwatched or watched (time limit and status line).
#pragma once

#include <cstdint>
#include <string>

namespace door {

inline const std::string DefaultKeys =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890 ?.,';:][}{=+-_)(*&^%$#@!\\|";

// Completes a prompt's allowed set in place: an empty one becomes DefaultKeys
// with backspace and Enter; in line mode a given one gets backspace and Enter
// appended; in one-key mode a given one stays as it is.
void CompleteAllowedKeys(std::string& allowed, bool line_mode);
// Whether a key is in a completed set: not empty and found in it as a whole,
// so a two-byte local key needs its two bytes side by side in the set.
bool KeyAllowed(const std::string& key, const std::string& allowed);

void GetInput(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed);
void GetInputWatched(const std::string& mask, const std::string& prompt, std::string& result,
                     int16_t& length, std::string& allowed);

}  // namespace door
