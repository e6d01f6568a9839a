#include "door/platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace door::platform {
namespace {

// A keyboard that says only what its descriptor is.
class FdKeyboard : public Keyboard {
 public:
  explicit FdKeyboard(int fd) : fd_(fd) {}
  std::string ReadKey() override { return {}; }
  int WaitFd() const override { return fd_; }

 private:
  int fd_;
};

TEST(Keyboard, OneWithoutADescriptorIsLookedAtEveryShortWhile) {
  struct Case {
    int fd;
    double look;
  };
  const Case cases[] = {
      {-1, kLookEverySeconds},  // nothing can wake the wait for its keys
      {0, kNoDeadline},         // its descriptor wakes the wait
      {7, kNoDeadline},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FdKeyboard(c.fd).SecondsUntilLook(), c.look) << "descriptor " << c.fd;
  }
}

TEST(Keyboard, NoKeyboardNeverGivesAKeyNorWakesTheWait) {
  NoKeyboard none;
  EXPECT_EQ(none.ReadKey(), "");
  EXPECT_EQ(none.WaitFd(), -1);
  EXPECT_EQ(none.SecondsUntilLook(), kNoDeadline);
}

}  // namespace
}  // namespace door::platform
