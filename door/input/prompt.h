// The prompted input: one key from a set (length -1) or a typed line (length
// 0 or more), unwatched or watched (time limit and status line). The keys it
// takes are door/input/allowed_keys.h's; the line mode is the line editor's.
#pragma once

#include <cstdint>
#include <string>

namespace door {

void GetInput(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed);
void GetInputWatched(const std::string& mask, const std::string& prompt, std::string& result,
                     int16_t& length, std::string& allowed);

}  // namespace door
