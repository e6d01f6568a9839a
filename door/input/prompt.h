// The prompted input: one key from a set (length -1) or a typed line (length
// 0 or more), unwatched or watched (time limit and status line).
#pragma once

#include <cstdint>
#include <string>

namespace door {

inline const std::string DefaultKeys =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890 ?.,';:][}{=+-_)(*&^%$#@!\\|";

void GetInput(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed);
void GetInputWatched(const std::string& mask, const std::string& prompt, std::string& result,
                     int16_t& length, std::string& allowed);

}  // namespace door
