/*
 * Registers sources that return plain numbers and checks which moment the door's wait would get.
 * They share one process-wide list and leave it when destroyed, so each case relies on none being
 * alive when it starts.
 */
#include "door/platform/wake_deadlines.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace door::platform {
namespace {

TEST(WakeDeadline, TheEarliestMomentOfTheSourcesAliveCounts) {
  EXPECT_EQ(SecondsToNextDeadline(), kNoDeadline);
  double first = 3.0;
  const WakeDeadline a([&first] { return first; });
  std::optional<WakeDeadline> b;
  b.emplace([] { return 1.5; });
  EXPECT_EQ(SecondsToNextDeadline(), 1.5);
  // The lambda captured a reference, and sources are asked anew on each call.
  first = 0.25;
  EXPECT_EQ(SecondsToNextDeadline(), 0.25);
  first = 4.0;
  b.reset();  // gone with its owner
  EXPECT_EQ(SecondsToNextDeadline(), 4.0);
}

TEST(WakeDeadline, AMomentPastOrNoNumberIsNone) {
  // NaN fails the seconds > 0 comparison just as zero and negatives do.
  for (const double seconds : {0.0, -0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::infinity(), kNoDeadline}) {
    const WakeDeadline source([seconds] { return seconds; });
    EXPECT_EQ(source.SecondsToMoment(), kNoDeadline) << seconds;
    EXPECT_EQ(SecondsToNextDeadline(), kNoDeadline) << seconds;
  }
}

}  // namespace
}  // namespace door::platform
