// The fakes' knobs that the tests lean on and no real device has; what a
// fake shares with the real devices is checked against the same contract
// (door/platform/caller_line_contract_test.cpp for the lines).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testing/fake_clock.h"
#include "testing/memory_line.h"
#include "testing/queued_keyboard.h"

namespace door::testing {
namespace {

std::string Scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

TEST(QueuedKeyboard, GivesKeysInOrderThenNothing) {
  QueuedKeyboard keyboard;
  EXPECT_TRUE(keyboard.Empty());
  keyboard.Push("a");
  keyboard.Push(Scan(59));
  EXPECT_FALSE(keyboard.Empty());
  EXPECT_EQ(keyboard.ReadKey(), "a");
  EXPECT_EQ(keyboard.ReadKey(), Scan(59));
  EXPECT_EQ(keyboard.ReadKey(), "");
  EXPECT_TRUE(keyboard.Empty());
}

TEST(FakeClock, MovesOnlyWhileTheDoorSleeps) {
  FakeClock clock;
  const double start = clock.SecondsSinceMidnight();
  EXPECT_EQ(clock.SecondsSinceMidnight(), start);
  clock.Sleep(1.5);
  EXPECT_EQ(clock.SecondsSinceMidnight(), start + 1.5);
  clock.sleep_limit = 1;
  EXPECT_THROW(clock.Sleep(0.1), std::runtime_error);
}

TEST(MemoryLine, RecordsTheOpenAndFailsWhereATestSaysSo) {
  MemoryLine line;
  line.open_error = "/dev/ttyS0: No such file or directory";
  const platform::LineRequest request{
      .port = 2, .irq = 4, .data_bits = 7, .parity = 1, .speed = 57600, .flow_control = 3};
  EXPECT_EQ(line.OpenPort(request).failure, "/dev/ttyS0: No such file or directory");
  EXPECT_FALSE(line.open);
  line.open_error.clear();
  const platform::LineOpened opened = line.OpenPort(request);
  EXPECT_EQ(opened.failure, "");
  EXPECT_TRUE(line.open);
  EXPECT_EQ(line.opened_port, 2);
  EXPECT_EQ(line.opened_data_bits, 7);
  EXPECT_EQ(line.opened_parity, 1);
  EXPECT_EQ(line.opened_speed, 57600);
  EXPECT_EQ(line.opened_flow, 3);
  EXPECT_FALSE(opened.irq);  // picks no interrupt line: the door keeps its own
  // The next two sends fail, as a line that refuses them would; a block
  // stops before them untried.
  line.send_failures = 2;
  EXPECT_EQ(line.SendBytes("ab"), 0u);
  EXPECT_FALSE(line.SendByte('a'));
  EXPECT_FALSE(line.SendByte('b'));
  EXPECT_TRUE(line.SendByte('c'));
  EXPECT_EQ(line.send_failures, 0);
  line.SetDtr(0);
  line.SetDtr(1);
  EXPECT_TRUE(line.dtr);
  EXPECT_EQ(line.dtr_changes, 2);
  EXPECT_EQ(line.sent, "c");
}

}  // namespace
}  // namespace door::testing
