/*
 * Draws the board, and art around it when given, on a screen in memory with the door's own drawing
 * routines, then turns the rows into HTML and puts the page in place. BoardPicture gathers the
 * rows that scroll away beside those still on the screen, and Rows joins the two. The order of the
 * Draw calls matters, because cursor and colours carry over from one to the next. PublishBoardPage
 * runs the whole path for the page ZINDO_HTML names.
 */
#include "board/board_page.h"

#include <cstdlib>
#include <string_view>

#include "board/board_display.h"
#include "door/output/art.h"
#include "door/output/screen_page.h"
#include "door/output/text_output.h"
#include "door/platform/files.h"

namespace board {
namespace {

namespace codec = door::codec;
namespace platform = door::platform;

constexpr const char* kTitle = "Zindo one-liners";
// Row 25 is the status line's, as while the board runs: rows 1-24 scroll,
// and a form feed in the art clears them alone.
constexpr int kLastTextRow = 24;
constexpr bool kStatusLineOn = true;
// A new page is made under the page's name with this and random letters.
constexpr const char* kPageTempSuffix = ".new.";

bool RowInUse(const codec::CellRow& row) {
  for (const codec::Cell& cell : row) {
    if (!door::BlankCell(cell)) return true;
  }
  return false;
}

}  // namespace

BoardPicture::BoardPicture() {
  screen_.SetTextArea(1, kLastTextRow);
  // The screen keeps the address of scrolled_ and adds rows to it while drawing. A copied picture
  // would still feed the original's list, hence no copying.
  screen_.KeepScrolledRows(&scrolled_);
}

void BoardPicture::DrawArt(door::ArtFile& art) {
  const door::Sinks out = door::Sinks::ScreenOnly(screen_, ansi_, kStatusLineOn);
  while (!art.AtEnd()) {
    door::ShowArtLine(out, art);
    Bound();
  }
}

void BoardPicture::DrawLines(const std::vector<std::string>& lines) {
  const door::Sinks out = door::Sinks::ScreenOnly(screen_, ansi_, kStatusLineOn);
  for (const std::string& line : lines) {
    ShowBoardLine(out, line);
    Bound();
  }
}

void BoardPicture::Bound() {
  // Trims at twice the cap, so rows are not moved for each one that scrolls: at 2001 rows the
  // oldest 1001 go, and about a thousand more fit before the next trim.
  if (scrolled_.size() > 2 * kMaxPageRows) {
    scrolled_.erase(scrolled_.begin(), scrolled_.end() - static_cast<std::ptrdiff_t>(kMaxPageRows));
  }
}

std::vector<codec::CellRow> BoardPicture::Rows() const {
  // A cursor in column 1 has not begun its row, so the row above is the last: after three lines it
  // stands on row 4 and last is 3, blank or not. On an untouched screen last is 0 and no row is
  // given.
  int last = screen_.Col() > 1 ? screen_.Row() : screen_.Row() - 1;
  for (int row = last + 1; row <= kLastTextRow; ++row) {
    codec::CellRow cells;
    for (int col = 1; col <= codec::kScreenCols; ++col) {
      cells[static_cast<size_t>(col - 1)] = screen_.frame().at(row, col);
    }
    // Art may draw low and then move the cursor up, so rows under it count too when they hold
    // something.
    if (RowInUse(cells)) last = row;
  }
  std::vector<codec::CellRow> rows = scrolled_;
  for (int row = 1; row <= last; ++row) {
    codec::CellRow& cells = rows.emplace_back();
    for (int col = 1; col <= codec::kScreenCols; ++col) {
      cells[static_cast<size_t>(col - 1)] = screen_.frame().at(row, col);
    }
  }
  if (rows.size() > kMaxPageRows) {
    rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(kMaxPageRows));
  }
  return rows;
}

std::string BoardPageHtml(const std::vector<std::string>& lines) {
  BoardPicture picture;
  picture.DrawLines(lines);
  return door::ScreenPageHtml(picture.Rows(), kTitle);
}

std::string BoardPageHtml(door::ArtFile& top, const std::vector<std::string>& lines,
                          door::ArtFile& bottom) {
  BoardPicture picture;
  picture.DrawArt(top);
  picture.DrawLines(lines);
  picture.DrawArt(bottom);
  return door::ScreenPageHtml(picture.Rows(), kTitle);
}

std::string WritePage(const std::string& path, const std::string& html) {
  std::string real;
  if (std::string error = platform::FollowLinks(path, real); !error.empty()) return error;
  // The name without its folder: "board.html" for "www/board.html".
  const std::string name = real.substr(platform::DirectoryOf(real).size());
  return platform::ReplaceFile(real, html, name + kPageTempSuffix, true);
}

std::string PagePath() {
  const char* path = std::getenv("ZINDO_HTML");
  // getenv gives null when the variable is unset, which a std::string must not be built from. Set
  // but empty also means no page.
  return path ? std::string(path) : std::string();
}

std::string PublishBoardPage(const std::vector<std::string>& lines) {
  const std::string path = PagePath();
  if (path.empty()) return {};
  // Under the board's lock, so a new page of ours left half made is one
  // that a killed process left: it goes before a web server shows it.
  std::string real;
  if (std::string error = platform::FollowLinks(path, real); !error.empty()) return error;
  const std::string dir = platform::DirectoryOf(real);
  // The prefix must stay the one WritePage gives its new files, or leftovers would not be found.
  platform::RemoveOwnFiles(dir, real.substr(dir.size()) + kPageTempSuffix);
  return WritePage(real, BoardPageHtml(lines));
}

}  // namespace board
