/*
 * Starts real mirror sockets in a temporary directory, then checks the socket's name, mode and
 * owner, and the starts that must give no server.
 */
#include "door/platform/mirror_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "door/platform/mirror_socket.h"
#include "testing/fake_machine.h"

namespace door::platform {
namespace {

// A door's listening end in a temporary node directory.
class MirrorServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = MirrorServer::Start(".", 0.2);
    ASSERT_NE(server, nullptr);
  }

  // Declared before the server so that it is destroyed after it: the socket is removed while the
  // directory is still there.
  testing::TempDir dir;
  std::unique_ptr<MirrorServer> server;
};

TEST_F(MirrorServerTest, SocketIsTheDoorUsersAloneWhateverTheUmask) {
  // Both servers would use the same name, made from this process's id. Assigning over a live one
  // would destroy it last, and its Stop would remove the new socket.
  server.reset();
  const mode_t old_mask = umask(0);
  server = MirrorServer::Start(".");
  umask(old_mask);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->SocketName(), MirrorSocketName(getpid()));
  struct stat st {};
  ASSERT_EQ(lstat(server->SocketName().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(MirroredDoors("."), std::vector<int>{getpid()});
}

TEST(MirrorServerStart, ADirectoryWithoutRoomMeansNoViewer) {
  testing::TempDir dir;
  EXPECT_EQ(MirrorServer::Start(dir.path() + "/missing"), nullptr);
  if (geteuid() != 0) {  // root writes anywhere
    // Reading and entering stay allowed, so the directory opens but no socket can be made in it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    EXPECT_EQ(MirrorServer::Start("."), nullptr);
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  }
}

}  // namespace
}  // namespace door::platform
