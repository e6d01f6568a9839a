#include "door/platform/local_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

#include "testing/fake_machine.h"
#include "testing/pipe_keyboard.h"

namespace door::platform {
namespace {

bool Readable(int fd, int ms = 0) {
  pollfd pfd{fd, POLLIN, 0};
  return poll(&pfd, 1, ms) > 0 && (pfd.revents & POLLIN);
}

using door::testing::PipeKeyboard;

TEST(LocalConsole, StopsWaitingOnATerminalThatWent) {
  testing::TempDir dir;
  const std::unique_ptr<MirrorServer> server = MirrorServer::Start(".", 0.2);
  ASSERT_NE(server, nullptr);
  PipeKeyboard keyboard;
  LocalConsole console(nullptr, &keyboard, server.get());
  // A terminal that hung up stays readable for ever; once it gives up its
  // descriptor the door must sleep again, not spin.
  ASSERT_EQ(write(keyboard.fds[1], "!", 1), 1);
  EXPECT_TRUE(Readable(console.WaitFd(), 1000));
  keyboard.gone = true;
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_FALSE(Readable(console.WaitFd()));
}

}  // namespace
}  // namespace door::platform
