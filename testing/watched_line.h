// A memory line for the watches' tests: it counts the carrier questions
// the door asks and logs each DTR change with the clock reading at it, and
// can take the carrier away with DTR, as a modem hangs up.
#pragma once

#include <utility>
#include <vector>

#include "door/session/door_session.h"
#include "testing/fake_clock.h"
#include "testing/fake_machine.h"
#include "testing/memory_line.h"
#include "testing/remote_caller.h"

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

// A remote caller on a watched line, as the watches' tests start from.
struct WatchedRemote {
  WatchedRemote() : line(m.clock) {
    platform::InstallLine(&line);
    GoRemote(line);
    DoorSession.DirectVideo = -1;
  }

  FakeMachine m;
  WatchedLine line;
};

}  // namespace door::testing
