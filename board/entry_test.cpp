/*
 * Checks ForbiddenWordIn against small list files written to a temporary directory, from plain
 * matches to blank, missing and empty lists.
 */
#include "board/entry.h"

#include <gtest/gtest.h>

#include "testing/fake_machine.h"

namespace board {
namespace {

TEST(ForbiddenWordIn, SubstringInAnyCaseFirstListLineWins) {
  door::testing::TempDir dir;
  // The name differs in case from the Bad.wrd used elsewhere and must still be found.
  dir.Write("bad.WRD", "cat\r\ndog\r\n");
  EXPECT_EQ(ForbiddenWordIn("Hotdogs"), "dog");
  EXPECT_EQ(ForbiddenWordIn("HOTDOGS"), "dog");
  // "dog" comes first in the text but "cat" comes first in the list, and the list decides.
  EXPECT_EQ(ForbiddenWordIn("dog and cat"), "cat");
  EXPECT_EQ(ForbiddenWordIn("a fine line"), std::nullopt);
  EXPECT_EQ(ForbiddenWordIn(""), std::nullopt);
}

TEST(ForbiddenWordIn, BlankListLinesForbidNothing) {
  door::testing::TempDir dir;
  // A blank entry taken as a word would be found in every text, even an empty one.
  dir.Write("Bad.wrd", "zebra\n\ncat\n");
  EXPECT_EQ(ForbiddenWordIn("cat"), "cat");
  EXPECT_EQ(ForbiddenWordIn("zebra"), "zebra");
  EXPECT_EQ(ForbiddenWordIn("a fine line"), std::nullopt);
  EXPECT_EQ(ForbiddenWordIn(""), std::nullopt);
  // A list of blank lines alone is not empty to the file test, and forbids nothing.
  dir.Write("Bad.wrd", "\r\n   \r\n");
  EXPECT_EQ(ForbiddenWordIn("anything"), std::nullopt);
  EXPECT_TRUE(dir.Exists("Bad.wrd"));
}

TEST(ForbiddenWordIn, MissingOrEmptyListPassesEverything) {
  door::testing::TempDir dir;
  EXPECT_EQ(ForbiddenWordIn("anything"), std::nullopt);
  // Zero bytes, unlike the list of blank lines above, which stays on disk.
  dir.Write("Bad.wrd", "");
  EXPECT_EQ(ForbiddenWordIn("anything"), std::nullopt);
  EXPECT_FALSE(dir.Exists("Bad.wrd")) << "an empty list is deleted by the file test";
}

}  // namespace
}  // namespace board
