#include "door/session/end_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

TEST(SetEndTime, ClockPlusSecondsRoundedToNearest) {
  struct Case {
    double now;
    int32_t seconds;
    int32_t end_time;
  };
  const Case cases[] = {
      {36000.0, 0, 36000},  // nothing left: the first time check ends the door
      {36000.4, 0, 36000},
      {36000.6, 0, 36001},
      {36000.5, 0, 36000},  // halves go to the even second
      {36001.5, 0, 36002},
      {36000.25, 2700, 38700},
      {86000.0, 3600, 89600},  // past midnight, not folded back into the day
      {36000.0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
      {36000.0, -50000, -14000},
  };
  for (const Case& c : cases) {
    testing::FakeMachine m;
    m.clock.now = c.now;
    SetEndTime(c.seconds);
    EXPECT_EQ(DoorSession.EndTime, c.end_time) << c.now << " + " << c.seconds;
    EXPECT_EQ(DoorSession.SecondsLeft, c.seconds);
  }
}

}  // namespace
}  // namespace door
