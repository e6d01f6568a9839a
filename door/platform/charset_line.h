// A caller whose terminal speaks UTF-8: wraps the caller's line so the door
// still sends and reads code page 437 bytes. Glyphs go out as UTF-8, control
// bytes and ANSI sequences go out as they are; typed UTF-8 comes back as
// code page 437 bytes (the codecs are utf8.h's). It changes nothing else
// about the line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "door/platform/caller_line.h"

namespace door::platform {

// Whether the caller's terminal speaks UTF-8: the sysop asked for UTF-8
// callers (DOOR_CHARSET is "utf8" or "utf-8", in any case), or the drop file
// said so for this caller (SetUtf8Caller). Read when the line opens.
bool Utf8CallerWanted();

// What the drop file says of this caller's terminal, before the line
// opens: true for UTF-8. It never turns off what DOOR_CHARSET asks for.
void SetUtf8Caller(bool utf8);

// The line `line` as a UTF-8 caller sees it. Carrier, flush, the wait
// descriptor, DTR, the modem status and opening and closing pass through.
std::unique_ptr<CallerLine> MakeUtf8Line(std::unique_ptr<CallerLine> line);

}  // namespace door::platform
