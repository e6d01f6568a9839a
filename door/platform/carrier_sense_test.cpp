#include "door/platform/carrier_sense.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace door::platform {
namespace {

TEST(ModemStatusByte, LinesAndTheirChanges) {
  struct Case {
    int now;
    int before;
    int status;
  };
  const Case cases[] = {
      {0, 0, 0x00},
      {TIOCM_CAR, TIOCM_CAR, 0x80},  // DCD steady
      {TIOCM_CAR, 0, 0x88},          // DCD came
      {0, TIOCM_CAR, 0x08},          // DCD went
      {TIOCM_RNG, 0, 0x40},          // ring starts
      {0, TIOCM_RNG, 0x04},          // ring ends
      {TIOCM_DSR, 0, 0x22},          // DSR came
      {0, TIOCM_CTS, 0x01},          // CTS went
      {TIOCM_CAR | TIOCM_RNG | TIOCM_DSR | TIOCM_CTS, TIOCM_CAR | TIOCM_RNG | TIOCM_DSR | TIOCM_CTS,
       0xF0},                                       // all up
      {TIOCM_DTR | TIOCM_RTS | TIOCM_LE, 0, 0x00},  // our own lines
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModemStatusByte(c.now, c.before), c.status) << c.now << " after " << c.before;
  }
}

}  // namespace
}  // namespace door::platform
