#include "door/codec/pc_colors.h"

#include <gtest/gtest.h>

namespace door::codec {
namespace {

// The two orders are the same three bits, red and blue swapped: an entry
// mistyped in either table shows here.
TEST(PcColors, RedAndBlueBitsSwapped) {
  for (int pc = 0; pc < 8; ++pc) {
    const int swapped = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
    EXPECT_EQ(kAnsiOfPc[pc], swapped) << "PC colour " << pc;
    EXPECT_EQ(kPcOfAnsi[swapped], pc) << "ANSI colour " << swapped;
  }
}

}  // namespace
}  // namespace door::codec
