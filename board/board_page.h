// The board as a web page: its lines as a caller sees them, centred and in
// their colours on black, and the top and bottom art around them when
// asked, drawn cell by cell the way the door draws the sysop's screen (the
// door's own interpreter, centring and colour table, on an 80x25 screen
// whose row 25 is the status line's), then written out as one
// self-contained HTML file. ZINDO_HTML names a page to keep up to date:
// the door and the board tool rewrite it after each change of the board.
#pragma once

#include <string>
#include <vector>

#include "door/codec/screen.h"
#include "door/output/ansi_emulator.h"
#include "door/output/art_file.h"

namespace board {

// A picture of everything drawn, built as the board's display builds the
// sysop's screen. Positioning and clearing work on rows 1-24 as they do
// there, and the rows that scroll off the top are kept, so art taller than
// the screen shows whole: the page is what the caller's terminal showed,
// scrolled-away rows included.
class BoardPicture {
 public:
  BoardPicture();
  BoardPicture(const BoardPicture&) = delete;
  BoardPicture& operator=(const BoardPicture&) = delete;

  // An art file as the door shows it to the sysop for an ANSI caller: line
  // by line through the interpreter, whose state carries from file to file.
  void DrawArt(door::ArtFile& art);
  // The board's lines as the door shows them: each centred, its colour
  // codes applied, then a line end (a colour with a background ends there).
  void DrawLines(const std::vector<std::string>& lines);

  // The rows scrolled away, then the screen down to its last row in use (a
  // row that holds something, or the row above the cursor); at most
  // kMaxPageRows, the newest kept.
  std::vector<door::codec::CellRow> Rows() const;
  const door::codec::LocalScreen& screen() const { return screen_; }

  // A board edited by hand to thousands of lines makes a long page, but
  // never an endless one.
  static constexpr size_t kMaxPageRows = 1000;

 private:
  void Bound();

  door::codec::LocalScreen screen_;
  door::AnsiState ansi_;
  std::vector<door::codec::CellRow> scrolled_;
};

// The page of the lines alone: what the door publishes after each save.
std::string BoardPageHtml(const std::vector<std::string>& lines);
// The page with art files around the lines.
std::string BoardPageHtml(door::ArtFile& top, const std::vector<std::string>& lines,
                          door::ArtFile& bottom);

// Puts the page at `path` (at the end of the links there), replaced whole so
// a web server never sends half a page. Returns the failure, "" when done.
std::string WritePage(const std::string& path, const std::string& html);

// Where ZINDO_HTML asks the page to be kept, or "" when it does not.
std::string PagePath();
// The page of the lines, written where ZINDO_HTML asks; "" when it does
// not ask or the page is written, else the failure. Called under the
// board's lock, after the board is written, so pages follow boards in the
// order of the changes.
std::string PublishBoardPage(const std::vector<std::string>& lines);

}  // namespace board
