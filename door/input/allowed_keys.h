// The keys a prompt takes: its allowed set completed as the prompts have
// always completed it, a key tested against it, and the wait for one such
// key that both the one-key prompt and the line editor stand on. Keys not
// in the set are dropped without a sound.
#pragma once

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
// The wait of both modes: polls until a key of the allowed set comes, the
// carrier checked on every pass and, when watched, the time after every poll
// and the status line redrawn for the key taken. Keys not in the set are
// dropped without a sound. Empty when a trapped carrier loss ended the wait.
// `also_taken`, when given, says yes to further keys outside the set (the
// line editor's cursor keys), which are then taken like the set's own.
std::string WaitForAllowedKey(const std::string& allowed, bool watched,
                              bool (*also_taken)(const std::string& key) = nullptr);

}  // namespace door
