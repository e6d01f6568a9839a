#include "door/codec/screen.h"

#include <algorithm>
#include <climits>

namespace door::codec {
namespace {

int Clamp(int value, int low, int high) {
  return std::min(std::max(value, low), high);
}

}  // namespace

void LocalScreen::SetColor(int fore, int back) {
  fore_ = fore & 31;
  back_ = back & 7;
}

void LocalScreen::Locate(int row, int col) {
  frame_.row = Clamp(row, 1, kScreenRows);
  frame_.col = Clamp(col, 1, kScreenCols);
  pending_wrap_ = false;
}

void LocalScreen::SetTextArea(int top, int bottom) {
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
  frame_.at(frame_.row, frame_.col) =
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
    Cell* cell = &frame_.at(frame_.row, frame_.col);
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
  // The rows of the text area lie one after the other in the cells: moving
  // them up a row is one copy, and art scrolls once for every line it shows.
  const Cell blank{' ', static_cast<uint8_t>(fore_), static_cast<uint8_t>(back_)};
  Cell* const top = &frame_.at(top_, 1);
  Cell* const bottom = &frame_.at(bottom_, 1);
  if (scrolled_) {
    CellRow& gone = scrolled_->emplace_back();
    std::copy(top, top + kScreenCols, gone.begin());
  }
  std::copy(top + kScreenCols, bottom + kScreenCols, top);
  std::fill(bottom, bottom + kScreenCols, blank);
}

void LocalScreen::ClearTextArea() {
  const Cell blank{' ', static_cast<uint8_t>(fore_), static_cast<uint8_t>(back_)};
  std::fill(&frame_.at(top_, 1), &frame_.at(bottom_, 1) + kScreenCols, blank);
  Locate(top_, 1);
}

void LocalScreen::ClearAll() {
  const Cell blank{' ', static_cast<uint8_t>(fore_), static_cast<uint8_t>(back_)};
  frame_.cells.fill(blank);
  Locate(1, 1);
}

std::string LocalScreen::RowText(int row) const {
  if (row < 1 || row > kScreenRows) return {};
  std::string text(kScreenCols, ' ');
  for (int c = 1; c <= kScreenCols; ++c) text[c - 1] = static_cast<char>(frame_.at(row, c).ch);
  return text;
}

void LocalScreen::Reset() {
  frame_ = Frame{};
  fore_ = 7;
  back_ = 0;
  top_ = 1;
  bottom_ = kScreenRows;
  pending_wrap_ = false;
  bells_ = 0;
}

}  // namespace door::codec
