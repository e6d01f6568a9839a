// The sysop's 80x25 local text screen as a plain cell model: characters in a
// colour pair at a cursor, a scrolling text area, row 25 written without
// scrolling, and a PC console's handling of BEL, CR, LF and FF.
// It draws nothing on a real terminal; the renderer does that from its frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace door::codec {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t fore = 7;  // 0-31; 16-31 blink
  uint8_t back = 0;  // 0-7
  bool operator==(const Cell&) const = default;
};

// Everything the sysop can see: the cells and the cursor.
struct Frame {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  int row = 1;  // 1-based
  int col = 1;
  bool cursor_visible = true;

  Cell& at(int r, int c) { return cells[static_cast<size_t>((r - 1) * kScreenCols + (c - 1))]; }
  const Cell& at(int r, int c) const {
    return cells[static_cast<size_t>((r - 1) * kScreenCols + (c - 1))];
  }
  bool operator==(const Frame&) const = default;
};

// One row of cells, as it scrolls off the top of the text area.
using CellRow = std::array<Cell, kScreenCols>;

class LocalScreen {
 public:
  LocalScreen() = default;

  // Colour for the characters written from now on. Values are masked into
  // range (fore 0-31, back 0-7) as the PC's attribute byte would.
  void SetColor(int fore, int back) {
    fore_ = fore & 31;
    back_ = back & 7;
  }
  int Fore() const { return fore_; }
  int Back() const { return back_; }

  // Cursor, 1-based. Locate clamps to the screen.
  void Locate(int row, int col);
  int Row() const { return frame_.row; }
  int Col() const { return frame_.col; }
  void ShowCursor(bool visible) { frame_.cursor_visible = visible; }
  bool CursorVisible() const { return frame_.cursor_visible; }

  // The scrolling text area; (1, 24) while the status line is up, (1, 25)
  // when it is lifted.
  void SetTextArea(int top, int bottom);
  int TextTop() const { return top_; }
  int TextBottom() const { return bottom_; }

  // Writes bytes at the cursor in the current colour, wrapping after column
  // 80 and scrolling the text area at its bottom. BEL rings, CR and LF each
  // start a new line, FF clears the text area and homes the cursor; every
  // other byte is drawn as its code page 437 glyph.
  void Write(std::string_view bytes);
  void Put(uint8_t byte);
  // Draws the byte's glyph even where it is a control character.
  void PutGlyph(uint8_t byte);
  // PutGlyph for each byte in turn, a row's worth of cells at a time.
  void PutGlyphs(std::string_view bytes);

  // Cursor to column 1 of the next row, scrolling the text area at its bottom.
  void NewLine();
  void ClearTextArea();  // blanks the text area in the current colour, homes
  void ClearAll();       // blanks all 25 rows, homes

  // The cells as the sysop sees them. The text area's rows are kept as a
  // ring while text scrolls, so a scroll moves no cells; reading the frame
  // puts them back in order first.
  const Frame& frame() const {
    if (ring_start_ != 0) PutRowsInOrder();
    return frame_;
  }
  int Bells() const { return bells_; }
  // The 80 bytes of a row, for tests.
  std::string RowText(int row) const;

  // Starts over as at power-on: blank grey-on-black screen, cursor home.
  void Reset();

  // From now on each row that a scroll pushes off the top of the text area
  // is appended to `rows`, oldest first; nullptr drops them again, as the
  // sysop's screen does. For a picture of all that was drawn (the board's
  // web page), not for the door's own screen.
  void KeepScrolledRows(std::vector<CellRow>* rows) { scrolled_ = rows; }

 private:
  void ScrollUp();
  void Advance();
  // Where the first cell of screen row `row` (1-based) lies in the cells,
  // the ring's turn counted in.
  size_t RowStart(int row) const {
    int at = row;
    if (row >= top_ && row <= bottom_) {
      at += ring_start_;
      if (at > bottom_) at -= bottom_ - top_ + 1;
    }
    return static_cast<size_t>((at - 1) * kScreenCols);
  }
  Cell* RowCells(int row) { return &frame_.cells[RowStart(row)]; }
  void PutRowsInOrder() const;

  // Mutable: reading the frame puts the ring in order, which changes how the
  // cells lie but not what they show.
  mutable Frame frame_{};
  // Where the text area's top row lies: the ring has turned this many rows
  // past row top_ (0 to the area's height less one).
  mutable int ring_start_ = 0;
  int fore_ = 7;
  int back_ = 0;
  int top_ = 1;
  int bottom_ = kScreenRows;
  bool pending_wrap_ = false;  // the last column was written; wrap on the next glyph
  int bells_ = 0;
  std::vector<CellRow>* scrolled_ = nullptr;
};

}  // namespace door::codec
