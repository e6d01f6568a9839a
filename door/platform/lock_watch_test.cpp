/*
 * Drives LockWatch with real files: the tests close, replace or create the file at the watched
 * name and check what Wait and Rearm answer. A long bound stands where an event must come, a short
 * one where none may.
 */
#include "door/platform/lock_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "testing/fake_machine.h"
#include "testing/foreign_lock.h"

namespace door::platform {
namespace {

// Long enough that a wait that ends sooner was woken by what came.
constexpr double kLongWait = 30.0;

// A failed ASSERT_GE leaves only this helper, so the calling test carries on into its wait.
void OpenAndClose(const char* path, int flags) {
  const int fd = open(path, flags | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  close(fd);
}

TEST(LockWatch, AHoldersCloseWakesTheWait) {
  struct Holder {
    const char* what;
    int flags;
  };
  for (const Holder& holder : {Holder{"a node's read-only open", O_RDONLY | O_CREAT},
                               Holder{"another program's open for writing", O_RDWR | O_CREAT}}) {
    SCOPED_TRACE(holder.what);
    door::testing::TempDir dir;
    // The holder comes before the watch because its O_CREAT makes the file; a watch on a missing
    // file has no descriptor.
    door::testing::ForeignLock lock("ZINDO.LCK", holder.flags);
    ASSERT_TRUE(lock.held());
    LockWatch watch("ZINDO.LCK");
    ASSERT_GE(watch.WaitFd(), 0);
    EXPECT_FALSE(watch.Wait(0.01)) << "nothing closed the file";
    lock.Release();
    EXPECT_TRUE(watch.Wait(kLongWait));
    EXPECT_FALSE(watch.Rearm()) << "what came was taken by the wait";
    // Rearmed: the next close wakes it again.
    OpenAndClose("ZINDO.LCK", O_RDONLY);
    EXPECT_TRUE(watch.Wait(kLongWait));
  }
}

TEST(LockWatch, FollowsTheFileThatBearsTheNameNow) {
  door::testing::TempDir dir;
  dir.Write("ZINDO.LCK", "");
  dir.Write("other", "");
  LockWatch watch("ZINDO.LCK");
  ASSERT_GE(watch.WaitFd(), 0);
  // The rename unlinks the watched file, which wakes the first wait; the Rearm inside that wait
  // then watches the new file.
  ASSERT_EQ(std::rename("other", "ZINDO.LCK"), 0);
  EXPECT_TRUE(watch.Wait(kLongWait)) << "the watched file was taken from its name";
  OpenAndClose("ZINDO.LCK", O_RDONLY);
  EXPECT_TRUE(watch.Wait(kLongWait)) << "a close of the new file";
}

TEST(LockWatch, WithoutTheFileItHasNoWatchUntilTheFileIsMade) {
  door::testing::TempDir dir;
  LockWatch watch("ZINDO.LCK");
  EXPECT_EQ(watch.WaitFd(), -1);
  EXPECT_FALSE(watch.Wait(0.01)) << "the bound alone ends it";
  dir.Write("ZINDO.LCK", "");
  // This call sets the watch but gives false, since nothing could be queued before there was one.
  EXPECT_FALSE(watch.Rearm());
  ASSERT_GE(watch.WaitFd(), 0);
  OpenAndClose("ZINDO.LCK", O_RDONLY);
  EXPECT_TRUE(watch.Wait(kLongWait));
}

TEST(LockWatch, ALinkAtTheNameIsNotFollowed) {
  door::testing::TempDir dir;
  dir.Write("elsewhere", "");
  ASSERT_EQ(symlink("elsewhere", "ZINDO.LCK"), 0);
  LockWatch watch("ZINDO.LCK");
  // The watch sits on the link itself, so closing its target queues nothing.
  OpenAndClose("elsewhere", O_RDONLY);
  EXPECT_FALSE(watch.Wait(0.05)) << "a close of the file the link names";
}

}  // namespace
}  // namespace door::platform
