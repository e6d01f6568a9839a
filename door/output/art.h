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
// The art file by lines on the door's sinks (ShowFileByLine: a missing file
// is reported, a space stops it when `abortable`).
void ShowArt(const std::string& name, int16_t abortable);

}  // namespace door
