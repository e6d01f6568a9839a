// The prompted input: one key from a set (length -1) or a typed line (length
// 0 or more), unwatched or watched (time limit and status line). The keys it
// takes are door/input/allowed_keys.h's; the line mode is the line editor's.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Prints `prompt` on both screens and puts the caller's answer in `result`.
// `length` -1: one key of `allowed`, echoed (as `mask` when that is not
// empty) and followed by a line end. `length` 0 or more: a typed line
// under a guide line of `length` dashes (0 or a negative length: no guide,
// up to 1024 characters; `length` is cut to the room the prompt leaves), the
// keys of `allowed` plus the editing keys, ended by Enter. An empty
// `allowed` is filled with DefaultKeys; in line mode Backspace and Enter are
// appended to it. The time limit is not watched, the idle limit is. When a
// trapped carrier loss resumes the door, `result` is left as it was.
void GetInput(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed);
// GetInput that also watches the time limit after every poll and redraws
// the status line for the key taken.
void GetInputWatched(const std::string& mask, const std::string& prompt, std::string& result,
                     int16_t& length, std::string& allowed);

}  // namespace door
