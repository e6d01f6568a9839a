// Screen art: the file's bytes to the caller, line by line with CR LF, and the
// same picture on the local screen through the ANSI interpreter.
#pragma once

#include <cstdint>
#include <string>

#include "door/output/sinks.h"

namespace door {

class ArtFile;

// The next line of `art`: on a screen, its bytes to the caller and through
// the interpreter on the screen, then CR LF and the interpreter's line end;
// on the console, the line printed as colour-coded text (PrintText), then
// NewLine.
void ShowArtLine(const Sinks& out, ArtFile& art);
// Sends the file `name` (any case) to the caller line by line, each ended
// with CR LF, up to a Ctrl-Z, and draws the same lines on the sysop's screen
// through the ANSI interpreter (the console stream when DirectVideo is 0);
// `abortable` nonzero lets a space from either side stop it. A missing,
// empty or unreadable file prints "<name> NOT Found!" with the bell instead.
void ShowArt(const std::string& name, int16_t abortable);

}  // namespace door
