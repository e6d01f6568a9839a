// Reading the sysop's local screen in a test: one cell's character and
// colours, checked with its place named, and the row that shows a text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/codec/screen.h"

namespace door::testing {

inline void ExpectCell(int row, int col, unsigned char ch, int fore, int back) {
  const codec::Cell& cell = platform::Screen().frame().at(row, col);
  EXPECT_EQ(cell.ch, ch) << "row " << row << " col " << col;
  EXPECT_EQ(cell.fore, fore) << "row " << row << " col " << col;
  EXPECT_EQ(cell.back, back) << "row " << row << " col " << col;
}

// The row of the local screen that holds `text`, or 0.
inline int RowWith(const std::string& text) {
  for (int row = 1; row <= codec::kScreenRows; ++row) {
    if (platform::Screen().RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

}  // namespace door::testing
