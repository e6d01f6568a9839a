// Screen art: the file's bytes to the caller, line by line with CR LF, and the
// same picture on the local screen through the ANSI interpreter.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Sends the file `name` (any case) to the caller line by line, each ended
// with CR LF, up to a Ctrl-Z, and draws the same lines on the sysop's screen
// through the ANSI interpreter (the console stream when DirectVideo is 0);
// `abortable` nonzero lets a space from either side stop it. A missing,
// empty or unreadable file prints "<name> NOT Found!" with the bell instead.
void ShowArt(const std::string& name, int16_t abortable);

}  // namespace door
