/*
 * Pins the socket name built from a pid and the pid parsed back from bare text.
 */
#include "door/platform/mirror_socket.h"

#include <gtest/gtest.h>

namespace door::platform {
namespace {

TEST(MirrorSocket, NameCarriesThePid) {
  EXPECT_EQ(MirrorSocketName(4242), "zindo-4242.watch");
}

TEST(PidOfText, AllDigitsAndNoMoreThanAnyPidHas) {
  EXPECT_EQ(PidOfText("4242"), 4242);
  EXPECT_EQ(PidOfText("999999999"), 999999999);
  // One past kMostPid: it gives 0 and is not clamped to the limit.
  EXPECT_EQ(PidOfText("1000000000"), 0);
  EXPECT_EQ(PidOfText(""), 0);
  EXPECT_EQ(PidOfText("42x"), 0);
  EXPECT_EQ(PidOfText("-1"), 0);
}

}  // namespace
}  // namespace door::platform
