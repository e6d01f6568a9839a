// What the fuzz targets share: one call on the fake machine in a fresh node
// directory, set up as the board sets up its callers, with a caller who
// hangs up once the door waits and nothing is left to read. Fuzz code only;
// nothing of the door includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/session/door_session.h"
#include "door/session/end_time.h"
#include "door/session/file_exists.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace zindo_fuzz {

// A broken promise: print what and where, then crash so the fuzzer keeps
// the input.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

// The fake clock, except that the caller hangs up the first time the door
// sleeps with no byte left from the caller and no key from the sysop: the
// input is spent, and a real caller who stops typing goes away in the end.
// The fake clock's own limit still ends a door that keeps waiting after
// that.
class HangUpWhenQuiet : public door::testing::FakeClock {
 public:
  explicit HangUpWhenQuiet(door::testing::FakeMachine& machine) : machine_(machine) {
    // A door that waits this often for one input is stuck, not slow.
    sleep_limit = 2000;
  }
  void Sleep(double seconds) override {
    if (machine_.line.input.empty() && machine_.keyboard.Empty()) machine_.line.carrier = false;
    FakeClock::Sleep(seconds);
  }

 private:
  door::testing::FakeMachine& machine_;
};

// How a piece of the door ran.
enum class End {
  kReturned,    // it came back as it would with a caller still there
  kExited,      // the door ended (carrier lost, a fatal file): always code 0
  kInputSpent,  // it kept waiting after the caller hung up
};

// One remote caller on an ANSI terminal, on the memory line, in a node
// directory of its own that is the current directory while the call lasts.
class Call {
 public:
  Call() : clock(machine) {
    door::platform::InstallClock(&clock);
    GoRemote(machine);
    auto& session = door::DoorSession;
    session.Luseransi = -1;
    session.AnsiOn = -1;
    session.DirectVideo = -1;
    session.StatusLineOn = -1;
    session.ProgramName = "Zindo v2.00b";
    session.PausePrompt =
        "\x03"
        "5Press (Enter) to continue...";
    door::SetEndTime(3600);
  }

  // Bytes the caller sends, in order.
  void Type(const uint8_t* data, size_t size) {
    machine.line.input.insert(machine.line.input.end(), data, data + size);
  }

  End Run(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const door::testing::ExitRequest& exit) {
      FUZZ_CHECK(exit.code == 0);  // every way out of the door ends with 0
      return End::kExited;
    } catch (const std::runtime_error&) {
      // Only the clock's limit may end a call this way; anything else that
      // escapes the door is a fault.
      FUZZ_CHECK(clock.sleeps > clock.sleep_limit);
      return End::kInputSpent;
    }
    return End::kReturned;
  }

  door::testing::TempDir dir;
  door::testing::FakeMachine machine;
  HangUpWhenQuiet clock;
};

// The input as text.
inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace zindo_fuzz
