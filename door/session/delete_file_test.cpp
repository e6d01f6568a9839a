/*
 * Calls DeleteFile in a temporary directory and looks at what is left: a name in another case is
 * removed, while a neighbour, a directory and a missing name cause no change.
 */
#include "door/session/delete_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>

#include "testing/fake_machine.h"

namespace door {
namespace {

TEST(DeleteFile, RemovesAFileWhateverTheCase) {
  door::testing::TempDir dir;
  dir.Write("score.dat", "x");
  dir.Write("keep.dat", "y");
  DeleteFile("SCORE.DAT");
  EXPECT_FALSE(dir.Exists("score.dat"));
  EXPECT_TRUE(dir.Exists("keep.dat"));
}

TEST(DeleteFile, CreatesNothingAndLeavesDirectoriesAlone) {
  door::testing::TempDir dir;
  DeleteFile("MISSING.DAT");
  DeleteFile("");
  std::filesystem::create_directory(dir.path() + "/SAVES");
  DeleteFile("saves");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/SAVES"));
  // Exactly one entry, SAVES, may remain; a second would mean that deleting a missing name had
  // created it.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace door
