// Frames for the tests of the mirror: a screen with something in every
// cell, and a comparison that names the first cell that differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "door/codec/screen.h"

namespace door::testing {

// Something on every row, in several colours, so that a frame that lost or
// shifted a cell cannot pass.
inline codec::Frame SampleFrame(int seed = 0) {
  codec::Frame frame;
  for (int r = 1; r <= codec::kScreenRows; ++r) {
    for (int c = 1; c <= codec::kScreenCols; ++c) {
      codec::Cell& cell = frame.at(r, c);
      cell.ch = static_cast<uint8_t>((r * codec::kScreenCols + c + seed) & 0xff);
      cell.fore = static_cast<uint8_t>((r + c + seed) % 32);
      cell.back = static_cast<uint8_t>((r * 3 + c + seed) % 8);
    }
  }
  frame.row = 25;
  frame.col = 1 + seed % 80;
  frame.cursor_visible = seed % 2 == 0;
  return frame;
}

inline void ExpectSameFrame(const codec::Frame& got, const codec::Frame& want) {
  for (int r = 1; r <= codec::kScreenRows; ++r) {
    for (int c = 1; c <= codec::kScreenCols; ++c) {
      ASSERT_EQ(got.at(r, c), want.at(r, c)) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.col, want.col);
  EXPECT_EQ(got.cursor_visible, want.cursor_visible);
}

}  // namespace door::testing
