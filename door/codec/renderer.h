// Turns screen frames into the bytes a sysop's terminal needs: a pure function
// of the last frame drawn and the current one, so only changed cells cost
// output. Code page 437 is drawn as UTF-8, colours as SGR. The frame is
// always 80x25; a view places it on a terminal of any size.
#pragma once

#include <string>

#include "door/codec/screen.h"

namespace door::codec {

// Where the 80x25 screen goes on the sysop's terminal. With 25 rows or more
// it sits at the top left. With fewer, the status row (row 25) takes the
// terminal's last row and the rows above show the text rows from `top` on.
// Columns past the terminal's width are cut off.
struct View {
  int rows = kScreenRows;  // the terminal's size
  int cols = kScreenCols;
  int top = 1;  // the first text row shown on a terminal of fewer than 25 rows
  bool operator==(const View&) const = default;
};

// The view of a terminal of rows x cols (0 for a size it does not tell:
// 80x25 then) for `frame`: the cursor's row always shown, the text rows
// shown moved from `last` (when the size is the same) only as far as that
// needs.
View ViewFor(int rows, int cols, const Frame& frame, const View* last);

// Bytes that turn a terminal showing `last` through `view` into one showing
// `current` through the same view. With last == nullptr the whole terminal
// is cleared and drawn.
std::string RenderFrame(const Frame* last, const Frame& current, const View& view);
// The same on an 80x25 terminal.
std::string RenderFrame(const Frame* last, const Frame& current);

}  // namespace door::codec
