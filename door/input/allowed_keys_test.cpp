/*
 * Checks the key sets as strings alone, with no session or machine: how a prompt's set is
 * completed and which bytes the default set holds.
 */
#include "door/input/allowed_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace door {
namespace {

TEST(CompleteAllowedKeys, DefaultSetOrBackspaceAndEnterAdded) {
  std::string empty;
  CompleteAllowedKeys(empty, false);
  EXPECT_EQ(empty, DefaultKeys + "\b\r");
  std::string empty_line;
  CompleteAllowedKeys(empty_line, true);
  EXPECT_EQ(empty_line, DefaultKeys + "\b\r");
  std::string given = "YyNn";
  CompleteAllowedKeys(given, false);
  EXPECT_EQ(given, "YyNn");
  CompleteAllowedKeys(given, true);
  EXPECT_EQ(given, "YyNn\b\r");
}

TEST(DefaultKeys, HoldsThePrintablesButSixAndNoControls) {
  // 95 printable bytes less 6 make 89; together with the check of every byte below, this size
  // rules out duplicates.
  EXPECT_EQ(DefaultKeys.size(), 89u);
  for (int c = 0; c < 256; ++c) {
    const bool printable = c >= 32 && c <= 126;
    const bool left_out = c == '"' || c == '/' || c == '<' || c == '>' || c == '`' || c == '~';
    const bool held = DefaultKeys.find(static_cast<char>(c)) != std::string::npos;
    EXPECT_EQ(held, printable && !left_out) << "byte " << c;
  }
}

}  // namespace
}  // namespace door
