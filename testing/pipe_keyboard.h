// A keyboard whose keys wake a pipe, as a terminal's keys wake its
// descriptor: for the tests of what sleeps on the sysop's keyboard.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testing/queued_keyboard.h"

namespace door::testing {

class PipeKeyboard : public platform::Keyboard {
 public:
  PipeKeyboard() { EXPECT_EQ(pipe(fds), 0); }
  ~PipeKeyboard() override {
    close(fds[0]);
    close(fds[1]);
  }
  void Press(const std::string& key) {
    keys.Push(key);
    ASSERT_EQ(write(fds[1], "!", 1), 1);
  }
  std::string ReadKey() override { return keys.ReadKey(); }
  int WaitFd() const override { return gone ? -1 : fds[0]; }

  QueuedKeyboard keys;
  int fds[2] = {-1, -1};
  bool gone = false;
};

}  // namespace door::testing
