#include "door/session/trim_text.h"

#include <gtest/gtest.h>

#include <string>

namespace door {
namespace {

TEST(TrimText, RemovesOnlyBlanksAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  // clang-format off
  const Case cases[] = {
      {"  a b  ", "a b"},
      {"abc", "abc"},
      {"", ""},
      {"    ", ""},
      {"\ta\t ", "\ta\t"},            // only the blank character goes
      {" \x03" "1x ", "\x03" "1x"},  // colour codes are text like any other
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(TrimText(c.in), c.out) << "[" << c.in << "]";
}

}  // namespace
}  // namespace door
