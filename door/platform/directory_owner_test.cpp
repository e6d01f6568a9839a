#include "door/platform/directory_owner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/fake_machine.h"

namespace door::platform {
namespace {

// A uid and a group without an account, and an account that has one.
constexpr uid_t kStranger = 64101;
constexpr gid_t kShared = 64100;
constexpr uid_t kNobody = 65534;

// The ids a process holds, as one line a test can compare whole.
std::string Ids() {
  uid_t r, e, s;
  gid_t gr, ge, gs;
  getresuid(&r, &e, &s);
  getresgid(&gr, &ge, &gs);
  std::string text = "uid " + std::to_string(r) + " " + std::to_string(e) + " " +
                     std::to_string(s) + ", gid " + std::to_string(gr) + " " + std::to_string(ge) +
                     " " + std::to_string(gs) + ", groups";
  gid_t groups[256];
  const int count = getgroups(256, groups);
  for (int i = 0; i < count; ++i) text += " " + std::to_string(groups[i]);
  return text;
}

// BecomeDirectoryOwner(directory) in a child, after `before`: what it
// returned, then the ids the child held afterwards. The test's own process
// keeps root's identity for the tests after it.
std::string InChild(const std::string& directory, void (*before)() = nullptr) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    if (before) before();
    const std::string result = BecomeDirectoryOwner(directory);
    const std::string text = result + " | " + Ids();
    (void)!write(pipe_fds[1], text.data(), text.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

TEST(BecomeDirectoryOwner, RootTakesTheOwnersIdentityAndTheDirectorysGroup) {
  ASSERT_EQ(geteuid(), 0u)
      << "needs root (run scripts/test as root, as CI does): only root changes to another user";
  door::testing::TempDir dir;
  const std::string root_ids = Ids();
  ASSERT_EQ(mkdir("stranger", 0700), 0);
  ASSERT_EQ(chown("stranger", kStranger, kShared), 0);
  ASSERT_EQ(mkdir("nobody", 0700), 0);
  ASSERT_EQ(chown("nobody", kNobody, kShared), 0);
  ASSERT_EQ(mkdir("root", 0700), 0);
  ASSERT_EQ(chown("root", 0, kShared), 0);
  ASSERT_EQ(chown(".", kStranger, kShared), 0);

  // A uid without an account keeps no supplementary group at all.
  EXPECT_EQ(InChild("stranger"), " | uid 64101 64101 64101, gid 64100 64100 64100, groups");
  EXPECT_EQ(InChild(""), " | uid 64101 64101 64101, gid 64100 64100 64100, groups")
      << "the current directory";
  // An account's own groups, the directory's among them; root's gone.
  const std::string nobody = InChild("nobody/");
  EXPECT_EQ(nobody.rfind(" | uid 65534 65534 65534, gid 64100 64100 64100, groups", 0), 0u)
      << nobody;
  EXPECT_NE(nobody.find(" 64100"), std::string::npos) << nobody;
  EXPECT_EQ((nobody + " ").find(" 0 "), std::string::npos) << nobody;
  // A directory of root's, and a process that is not root, change nothing.
  EXPECT_EQ(InChild("root"), " | " + root_ids);
  EXPECT_EQ(InChild("stranger", [] { (void)!seteuid(kNobody); }).rfind(" | uid 0 65534 0, ", 0),
            0u);
  // A directory that cannot be looked at is a failure, and root stays root
  // only for the caller to end.
  EXPECT_EQ(InChild("missing"), "missing: No such file or directory | " + root_ids);
}

}  // namespace
}  // namespace door::platform
