// The board's lines as the board shows them, on whatever sinks it is given:
// the door's own (the caller and the sysop's screen), or a screen of one's
// own for the web page. It reads no file and keeps no state.
#pragma once

#include <string>

#include "door/output/sinks.h"

namespace board {

// The line as the board shows it (ShownBoardLine: controls out, centred),
// printed as colour-coded text, then a line end, which ends a colour that
// shows on blanks.
void ShowBoardLine(const door::Sinks& out, const std::string& line);

}  // namespace board
