/*
 * Checks, without opening a socket, how a pid becomes a socket name, how one is read from text,
 * and how it leads to the directory its process runs in.
 */
#include "door/platform/mirror_socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace door::platform {
namespace {

TEST(MirrorSocket, NameCarriesThePid) {
  EXPECT_EQ(MirrorSocketName(4242), "zindo-4242.watch");
}

TEST(PidOfText, AllDigitsAndNoMoreThanAnyPidHas) {
  EXPECT_EQ(PidOfText("4242"), 4242);
  EXPECT_EQ(PidOfText("999999999"), 999999999);
  // One past kMostPid: a number that is too big gives 0, just as malformed text does.
  EXPECT_EQ(PidOfText("1000000000"), 0);
  EXPECT_EQ(PidOfText(""), 0);
  EXPECT_EQ(PidOfText("42x"), 0);
  EXPECT_EQ(PidOfText("-1"), 0);
}

TEST(WorkingDirectoryOf, IsWhereTheProcessRunsOrNothingForNoProcess) {
  std::string directory = "unchanged";
  ASSERT_TRUE(WorkingDirectoryOf(getpid(), directory));
  EXPECT_EQ(directory, std::filesystem::current_path().string());
  // Reset so that the last check can show that neither failed lookup wrote to the caller's string.
  directory = "unchanged";
  EXPECT_FALSE(WorkingDirectoryOf(static_cast<int>(kMostPid), directory));
  EXPECT_FALSE(WorkingDirectoryOf(0, directory));
  EXPECT_EQ(directory, "unchanged");
}

}  // namespace
}  // namespace door::platform
