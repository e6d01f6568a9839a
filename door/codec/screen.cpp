#include "door/codec/screen.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace door::codec {
namespace {

int Clamp(int value, int low, int high) {
  return std::min(std::max(value, low), high);
}

}  // namespace

void LocalScreen::Locate(int row, int col) {
  frame_.row = Clamp(row, 1, kScreenRows);
  frame_.col = Clamp(col, 1, kScreenCols);
  pending_wrap_ = false;
}

void LocalScreen::SetTextArea(int top, int bottom) {
  // The ring turns within the old area only.
  if (ring_start_ != 0) PutRowsInOrder();
  top_ = Clamp(top, 1, kScreenRows);
  bottom_ = Clamp(bottom, 1, kScreenRows);
  // An area upside down holds its top row only; scrolling it blanks that row.
  if (bottom_ < top_) bottom_ = top_;
}

void LocalScreen::Write(std::string_view bytes) {
  for (char c : bytes) Put(static_cast<uint8_t>(c));
}

void LocalScreen::Put(uint8_t byte) {
  switch (byte) {
    case 7:  // the PC speaker; the screen shows nothing
      if (bells_ < INT_MAX) ++bells_;
      return;
    case 10:  // a PC console starts a new line for CR as well as for LF
    case 13:
      NewLine();
      return;
    case 12:
      ClearTextArea();
      return;
    default:
      PutGlyph(byte);
      return;
  }
}

void LocalScreen::PutGlyph(uint8_t byte) {
  // The wrap after column 80 waits for the next glyph, so that a full row
  // followed by a line end is one line, and a full row 25 scrolls nothing.
  if (pending_wrap_) NewLine();
  RowCells(frame_.row)[frame_.col - 1] =
      Cell{byte, static_cast<uint8_t>(fore_), static_cast<uint8_t>(back_)};
  Advance();
}

void LocalScreen::PutGlyphs(std::string_view bytes) {
  const auto fore = static_cast<uint8_t>(fore_);
  const auto back = static_cast<uint8_t>(back_);
  size_t at = 0;
  while (at < bytes.size()) {
    if (pending_wrap_) NewLine();
    const size_t room = static_cast<size_t>(kScreenCols - frame_.col + 1);
    const size_t take = std::min(room, bytes.size() - at);
    Cell* cell = RowCells(frame_.row) + (frame_.col - 1);
    for (size_t i = 0; i < take; ++i) {
      cell[i] = Cell{static_cast<uint8_t>(bytes[at + i]), fore, back};
    }
    at += take;
    // As Advance after each: the last column written waits to wrap.
    if (take == room) {
      frame_.col = kScreenCols;
      pending_wrap_ = true;
    } else {
      frame_.col += static_cast<int>(take);
    }
  }
}

void LocalScreen::Advance() {
  if (frame_.col < kScreenCols) {
    ++frame_.col;
  } else {
    pending_wrap_ = true;
  }
}

void LocalScreen::NewLine() {
  pending_wrap_ = false;
  frame_.col = 1;
  if (frame_.row == bottom_) {
    ScrollUp();
  } else if (frame_.row < kScreenRows) {
    // Rows outside the text area (the status row among them) never scroll.
    ++frame_.row;
  }
}

void LocalScreen::ScrollUp() {
  // The text area's top row leaves and its cells become the new bottom row,
  // blanked: the ring turns by one, and art scrolls once for every line it
  // shows without moving the rows between.
  const Cell blank{' ', static_cast<uint8_t>(fore_), static_cast<uint8_t>(back_)};
  Cell* const gone = RowCells(top_);
  if (scrolled_) {
    CellRow& kept = scrolled_->emplace_back();
    std::copy(gone, gone + kScreenCols, kept.begin());
  }
  std::fill(gone, gone + kScreenCols, blank);
  if (++ring_start_ > bottom_ - top_) ring_start_ = 0;
}

void LocalScreen::PutRowsInOrder() const {
  // Two block copies through a scratch area: the rows from the ring's start
  // on come first, then those that had wrapped round to the area's top.
  Cell* const first = &frame_.at(top_, 1);
  Cell* const middle = first + static_cast<ptrdiff_t>(ring_start_) * kScreenCols;
  Cell* const last = &frame_.at(bottom_, 1) + kScreenCols;
  std::array<Cell, kScreenRows * kScreenCols> scratch;
  Cell* const wrapped = std::copy(middle, last, scratch.begin());
  std::copy(first, middle, wrapped);
  std::copy(scratch.begin(), scratch.begin() + (last - first), first);
  ring_start_ = 0;
}

void LocalScreen::ClearTextArea() {
  const Cell blank{' ', static_cast<uint8_t>(fore_), static_cast<uint8_t>(back_)};
  // Every row of the area alike: where the ring stood no longer matters.
  std::fill(&frame_.at(top_, 1), &frame_.at(bottom_, 1) + kScreenCols, blank);
  ring_start_ = 0;
  Locate(top_, 1);
}

void LocalScreen::ClearAll() {
  const Cell blank{' ', static_cast<uint8_t>(fore_), static_cast<uint8_t>(back_)};
  frame_.cells.fill(blank);
  ring_start_ = 0;
  Locate(1, 1);
}

std::string LocalScreen::RowText(int row) const {
  if (row < 1 || row > kScreenRows) return {};
  std::string text(kScreenCols, ' ');
  const Cell* cells = &frame_.cells[RowStart(row)];
  for (int c = 0; c < kScreenCols; ++c)
    text[static_cast<size_t>(c)] = static_cast<char>(cells[c].ch);
  return text;
}

void LocalScreen::Reset() {
  frame_ = Frame{};
  ring_start_ = 0;
  fore_ = 7;
  back_ = 0;
  top_ = 1;
  bottom_ = kScreenRows;
  pending_wrap_ = false;
  bells_ = 0;
}

}  // namespace door::codec
