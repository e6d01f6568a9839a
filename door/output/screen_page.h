// Rows of screen cells as a web page: one self-contained HTML file (inline
// CSS, no script) that draws every cell's code page 437 glyph as Unicode in
// its PC colours, 80 columns to a row in a monospace font, so a browser
// shows what the sysop's screen showed. It reads no file and writes none.
#pragma once

#include <string>
#include <vector>

#include "door/codec/screen.h"

namespace door {

// The page for the rows, top to bottom, titled `title` (plain text).
std::string ScreenPageHtml(const std::vector<codec::CellRow>& rows, const std::string& title);

// Whether a cell shows nothing: a blank glyph on black.
bool BlankCell(const codec::Cell& cell);

}  // namespace door
