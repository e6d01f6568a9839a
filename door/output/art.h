// Screen art: the file's bytes to the caller, line by line with CR LF, and the
// same picture on the local screen through the ANSI interpreter.
#pragma once

#include <cstdint>
#include <string>

namespace door {

void ShowArt(const std::string& name, int16_t abortable);

}  // namespace door
