#include "door/codec/renderer.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "door/codec/cp437.h"
#include "door/codec/pc_colors.h"

namespace door::codec {
namespace {

struct Pen {
  uint8_t fore;
  uint8_t back;
  bool operator==(const Pen&) const = default;
};

// A cell as the renderer compares and draws it: colours masked into range,
// because a frame is plain data and may hold anything.
Cell Masked(const Cell& cell) {
  return Cell{cell.ch, static_cast<uint8_t>(cell.fore & 31), static_cast<uint8_t>(cell.back & 7)};
}

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

void AppendCursorTo(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, col);
  out += 'H';
}

// The whole pen in one sequence, starting from a reset so that blink or a
// bright colour of the previous pen cannot linger.
void AppendPen(std::string& out, Pen pen) {
  out += "\x1b[0;";
  if (pen.fore & 16) out += "5;";
  AppendNumber(out, ((pen.fore & 8) ? 90 : 30) + kAnsiOfPc[pen.fore & 7]);
  out += ';';
  AppendNumber(out, 40 + kAnsiOfPc[pen.back & 7]);
  out += 'm';
}

// The cells from column `from` up to (not including) `to` of a row, drawn
// again, when that is shorter than the cursor move `move` and they are all
// in the pen already set; empty when the move is the better way.
std::string CheapGap(const Frame& frame, int row, int from, int to, Pen pen,
                     const std::string& move) {
  std::string gap;
  for (int c = from; c < to; ++c) {
    const Cell cell = Masked(frame.at(row, c));
    if (Pen{cell.fore, cell.back} != pen) return {};
    AppendCp437AsUtf8(cell.ch, gap);
    if (gap.size() > move.size()) return {};
  }
  return gap;
}

// The terminal row that shows frame row `r`, or 0 when none does.
int TerminalRow(const View& view, int r) {
  if (view.rows >= kScreenRows) return r;
  if (r == kScreenRows) return view.rows;
  const int shown = r - view.top + 1;
  return shown >= 1 && shown < view.rows ? shown : 0;
}

}  // namespace

View ViewFor(int rows, int cols, const Frame& frame, const View* last) {
  View view;
  if (rows <= 0 || cols <= 0) return view;  // a terminal that does not say
  view.rows = rows;
  view.cols = cols;
  const int text_rows = rows - 1;  // shown above the status row
  if (rows >= kScreenRows || text_rows < 1) return view;
  const int highest_top = kScreenRows - text_rows;
  int top = last && last->rows == rows ? last->top : 1;
  // The cursor is in the text rows, except before the status line exists.
  const int cursor = std::clamp(frame.row, 1, kScreenRows - 1);
  if (cursor < top) top = cursor;
  if (cursor > top + text_rows - 1) top = cursor - text_rows + 1;
  view.top = std::clamp(top, 1, highest_top);
  return view;
}

std::string RenderFrame(const Frame* last, const Frame& current) {
  return RenderFrame(last, current, View{});
}

std::string RenderFrame(const Frame* last, const Frame& current, const View& view) {
  std::string out;
  const bool full = last == nullptr;
  const int cols = std::min(view.cols, kScreenCols);  // frame columns shown
  // Where the terminal's cursor is, in the terminal's rows and columns; 0
  // while unknown (after a clear, or after a glyph in the terminal's last
  // column, where terminals differ in when they wrap).
  int at_row = 0;
  int at_col = 0;
  // The pen is unknown at the start of every frame: whatever drew last may
  // have left any colour behind.
  bool pen_known = false;
  Pen pen{7, 0};

  // The terminal row and column of the frame's cursor. A cursor on a row the
  // view does not show (a terminal of one row) sits on the status row.
  auto cursor_of = [&](const Frame& frame) {
    const int row = TerminalRow(view, std::clamp(frame.row, 1, kScreenRows));
    const int col = std::clamp(frame.col, 1, cols);
    return std::pair<int, int>(row != 0 ? row : view.rows, col);
  };

  if (full) {
    // The whole terminal: nothing drawn before stays outside the screen.
    out += "\x1b[0m\x1b[2J";
  } else {
    // The last frame's drawing ended with the cursor where that frame had it.
    std::tie(at_row, at_col) = cursor_of(*last);
  }

  for (int r = 1; r <= kScreenRows; ++r) {
    const int tr = TerminalRow(view, r);
    if (tr == 0) continue;
    for (int c = 1; c <= cols; ++c) {
      const Cell cell = Masked(current.at(r, c));
      if (!full && cell == Masked(last->at(r, c))) continue;
      if (at_row != tr || at_col != c) {
        std::string move;
        AppendCursorTo(move, tr, c);
        // A blank or two between words is cheaper drawn again than jumped,
        // and keeps a line of text in one piece on the sysop's terminal.
        std::string gap;
        if (pen_known && at_row == tr && at_col < c)
          gap = CheapGap(current, r, at_col, c, pen, move);
        out += gap.empty() ? move : gap;
      }
      const Pen wanted{cell.fore, cell.back};
      if (!pen_known || pen != wanted) {
        AppendPen(out, wanted);
        pen = wanted;
        pen_known = true;
      }
      AppendCp437AsUtf8(cell.ch, out);
      // The terminal's last column is left without a line end: a terminal
      // that defers its wrap keeps the cursor there, and its last row never
      // scrolls.
      if (c < view.cols) {
        at_row = tr;
        at_col = c + 1;
      } else {
        at_row = 0;
        at_col = 0;
      }
    }
  }

  const auto [row, col] = cursor_of(current);
  if (at_row != row || at_col != col) AppendCursorTo(out, row, col);
  if (full || last->cursor_visible != current.cursor_visible) {
    out += current.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
  }
  return out;
}

}  // namespace door::codec
