// Turns screen frames into the bytes a sysop's terminal needs: a pure function
// of the last frame drawn and the current one, so only changed cells cost
// output. Code page 437 is drawn as UTF-8, colours as SGR.
#pragma once

#include <string>

#include "door/platform/screen.h"

namespace door::platform {

// Bytes that turn a terminal showing `last` into one showing `current`.
// With last == nullptr the whole screen is drawn.
std::string RenderFrame(const Frame* last, const Frame& current);

}  // namespace door::platform
