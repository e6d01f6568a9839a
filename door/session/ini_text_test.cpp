/*
 * Feeds ParseIni lists of lines and compares what comes back with tables in file order. One text
 * is sound and must give no problems; the other has a fault in most lines, and its one good
 * setting shows that parsing carries on after them.
 */
#include "door/session/ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {
namespace {

TEST(ParseIni, SectionsKeysAndValuesAsASysopWritesThem) {
  const IniText ini = ParseIni({
      "# Zindo's settings",
      "[Board]",
      "  Authors =  yes ",
      "",
      "; another comment",
      "[ network ]",
      "address=21:1/100",
      "system = Test BBS A",
      "password = pa#ss=w",
      "empty =",
  });
  EXPECT_TRUE(ini.problems.empty());
  ASSERT_EQ(ini.sections.size(), 2u);
  EXPECT_EQ(ini.sections[0].section, "board");
  EXPECT_EQ(ini.sections[0].line, 2u);
  EXPECT_EQ(ini.sections[1].section, "network");
  struct Expected {
    size_t line;
    const char* section;
    const char* key;
    const char* value;
  };
  const Expected expected[] = {
      {3, "board", "authors", "yes"},
      {7, "network", "address", "21:1/100"},
      {8, "network", "system", "Test BBS A"},
      {9, "network", "password", "pa#ss=w"},  // only a line's first character makes a comment
      {10, "network", "empty", ""},
  };
  // ASSERT rather than EXPECT: the loop indexes entries by the table's size, so a shorter result
  // must stop the test here.
  ASSERT_EQ(ini.entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ini.entries[i].line, expected[i].line);
    EXPECT_EQ(ini.entries[i].section, expected[i].section);
    EXPECT_EQ(ini.entries[i].key, expected[i].key);
    EXPECT_EQ(ini.entries[i].value, expected[i].value);
  }
}

TEST(ParseIni, WhatIsNoSettingIsNamedByItsLine) {
  const IniText ini = ParseIni({
      "address = 21:1/100",  // before any heading
      "[network",
      "[]",
      "[network]",
      "just words",
      " = 5",
      "system = ok",
  });
  struct Expected {
    size_t line;
    const char* what;
  };
  const Expected expected[] = {
      {1, "a setting before any [section]"},
      {2, "expected a heading such as [network]"},
      {3, "expected a heading such as [network]"},
      {5, "expected key = value"},
      {6, "expected a key before ="},
  };
  ASSERT_EQ(ini.problems.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(ini.problems[i].line, expected[i].line);
    EXPECT_EQ(ini.problems[i].what, expected[i].what);
  }
  ASSERT_EQ(ini.entries.size(), 1u);
  EXPECT_EQ(ini.entries[0].key, "system");
}

}  // namespace
}  // namespace door
