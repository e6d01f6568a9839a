// A memory line for the watches' tests: it counts the carrier questions
// the door asks and logs each DTR change with the clock reading at it, and
// can take the carrier away with DTR, as a modem hangs up.
#pragma once

#include <utility>
#include <vector>

#include "testing/fake_clock.h"
#include "testing/memory_line.h"

namespace door::testing {

class WatchedLine : public MemoryLine {
 public:
  explicit WatchedLine(FakeClock& clock) : clock_(clock) {}
  bool CarrierLost() override {
    ++carrier_questions;
    return MemoryLine::CarrierLost();
  }
  void SetDtr(int on) override {
    dtr_log.emplace_back(on, clock_.now);
    if (on == 0 && drop_carrier_with_dtr) carrier = false;
    MemoryLine::SetDtr(on);
  }

  int carrier_questions = 0;
  bool drop_carrier_with_dtr = false;
  std::vector<std::pair<int, double>> dtr_log;

 private:
  FakeClock& clock_;
};

}  // namespace door::testing
