/*
 * Checks the little-endian readers and writer and the NUL-ended text; inputs with a NUL inside
 * carry their length, or they would be cut there.
 */
#include "door/ftn/ftn_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace door::ftn {
namespace {

TEST(Le16, ReadsLowByteFirst) {
  const std::string bytes("\x01\x02\xfe\xff\x00\x80", 6);
  EXPECT_EQ(Le16(bytes, 0), 0x0201);
  EXPECT_EQ(Le16(bytes, 2), 0xfffe);
  EXPECT_EQ(Le16(bytes, 4), 0x8000);
  EXPECT_EQ(Le32(bytes, 0), 0xfffe0201u);
  // From offset 2 the bytes are fe ff 00 80: low word fffe, high word 8000.
  EXPECT_EQ(Le32(bytes, 2), 0x8000fffeu);
}

TEST(PutLe16, WritesLowByteFirst) {
  std::string out = "x";
  PutLe16(out, 0x0201);
  PutLe16(out, 0xff80);
  EXPECT_EQ(out, std::string("x\x01\x02\x80\xff", 5));
  EXPECT_EQ(Le16(out, 3), 0xff80);
}

TEST(NulEnded, StopsAtTheFirstNul) {
  EXPECT_EQ(NulEnded(std::string_view("Dave\0\x7f\0junk", 11)), "Dave");
  EXPECT_EQ(NulEnded("no nul"), "no nul");
  EXPECT_EQ(NulEnded(std::string_view("\0x", 2)), "");
  EXPECT_EQ(NulEnded(""), "");
}

}  // namespace
}  // namespace door::ftn
