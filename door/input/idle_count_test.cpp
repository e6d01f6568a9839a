#include "door/input/idle_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/input/line_editor.h"
#include "door/input/pause.h"
#include "door/input/prompt.h"
#include "door/link/idle_limit.h"
#include "door/platform/machine.h"
#include "door/platform/wake_deadlines.h"
#include "door/session/door_session.h"
#include "testing/environment.h"
#include "testing/fake_machine.h"
#include "testing/globals.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

// The idle count is kept by every prompt: these tests walk away from each.
// Keys that arrive on the caller's line at given clock readings.
class ScheduledLine : public testing::MemoryLine {
 public:
  explicit ScheduledLine(testing::FakeClock& clock) : clock_(clock) {}
  bool DataWaiting() override {
    if (!polled) {
      polled = true;
      sent_before_waiting = sent;
    }
    while (next_ < due_.size() && due_[next_].first <= clock_.now) Type(due_[next_++].second);
    return MemoryLine::DataWaiting();
  }
  void At(double when, const std::string& bytes) { due_.emplace_back(when, bytes); }

  bool polled = false;
  std::string sent_before_waiting;  // what the prompt showed before it waited

 private:
  testing::FakeClock& clock_;
  std::vector<std::pair<double, std::string>> due_;
  size_t next_ = 0;
};

// A remote door with the sysop's idle limit set, its caller on a line that
// types on schedule.
struct IdleDoor {
  static constexpr int32_t kLimit = 60;

  explicit IdleDoor(int32_t limit = kLimit)
      : setting(std::to_string(limit).c_str()), line(m.clock) {
    platform::InstallLine(&line);
    GoRemote(m);
    line.OpenPort({.port = 1, .speed = 38400});
    line.SetCarrierMode(1);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    DoorSession.EndTime = 86400 * 3;  // the caller's own time never runs out here
    start = m.clock.now;
  }
  testing::FakeMachine m;
  // The next door reads the setting afresh, as a new process would.
  testing::IdleLimitSetting setting;
  ScheduledLine line;
  double start = 0.0;
};

TEST(IdleCountMoment, TheLimitIsAMomentOfTheWaitWhileTheCountLives) {
  testing::FakeMachine m;
  testing::IdleLimitSetting setting("60");
  {
    IdleCount idle;
    EXPECT_NEAR(platform::SecondsToNextDeadline(), 60.0, 1e-9);
    m.clock.now += 10.0;
    EXPECT_NEAR(idle.SecondsToLimit(), 50.0, 1e-9);
    EXPECT_NEAR(platform::SecondsToNextDeadline(), 50.0, 1e-9);
    idle.KeyCame();
    EXPECT_NEAR(platform::SecondsToNextDeadline(), 60.0, 1e-9);
  }
  EXPECT_EQ(platform::SecondsToNextDeadline(), platform::kNoDeadline);
  testing::IdleLimitSetting none("0");
  const IdleCount idle;
  EXPECT_EQ(idle.SecondsToLimit(), platform::kNoDeadline);
  EXPECT_EQ(platform::SecondsToNextDeadline(), platform::kNoDeadline);
}

// Every prompt a caller can walk away from. Each returns what it took, for
// the prompts that were answered.
struct PromptKind {
  const char* name;
  std::function<std::string()> run;
  std::string answer;  // what a caller types to finish it
};

std::vector<PromptKind> AllPrompts() {
  const auto prompted = [](bool watched, int16_t length, std::string allowed) {
    return [=]() mutable {
      std::string result;
      int16_t len = length;
      if (watched) {
        GetInputWatched("", "Well?", result, len, allowed);
      } else {
        GetInput("", "Well?", result, len, allowed);
      }
      return result;
    };
  };
  return {
      {"GetInput line mode", prompted(false, 0, "YyNn"), "y\r"},
      {"GetInput one-key mode", prompted(false, -1, "YyNn"), "y"},
      {"GetInputWatched line mode", prompted(true, 20, ""), "y\r"},
      {"GetInputWatched one-key mode", prompted(true, -1, ""), "y"},
      {"TimedInput",
       [] {
         int16_t length = 10;
         // Its own time-out lies far beyond the limit.
         return TimedInput("", 600, length);
       },
       "y\r"},
      {"Pause",
       [] {
         Pause();
         return std::string("y");
       },
       "y"},
  };
}

// What the caller gets as the door gives up on them.
const std::string kIdleBytes =
    "\r\n"
    "\x1b[0;1;5;31;40mIdle time limit reached; returning you to the BBS.\x1b[0m"
    "\r\n";
const std::string kIdleText = "Idle time limit reached; returning you to the BBS.";

int RowWith(const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (testing::ScreenRow(row) == text) return row;
  }
  return 0;
}

TEST(IdleLimit, EveryPromptEndsTheDoorAfterTheLimitWithoutAKey) {
  for (const PromptKind& kind : AllPrompts()) {
    SCOPED_TRACE(kind.name);
    IdleDoor door;
    EXPECT_EQ(door.m.RunUntilExit([&] { (void)kind.run(); }), 0);

    EXPECT_EQ(door.line.sent, door.line.sent_before_waiting + kIdleBytes);
    EXPECT_GE(door.m.clock.now, door.start + IdleDoor::kLimit);
    EXPECT_LT(door.m.clock.now, door.start + IdleDoor::kLimit + 0.2);
    // The wait slept in tenths of a second, not in a spin.
    EXPECT_LE(door.m.clock.sleeps, IdleDoor::kLimit * 10 + 2);
    // The sysop sees it on the local screen, and the line is handed back.
    EXPECT_NE(RowWith(kIdleText), 0);
    EXPECT_TRUE(door.line.closed);
  }
}

TEST(IdleLimit, LocalSessionEndsToo) {
  IdleDoor door;
  DoorSession.LocalOnly = -1;
  std::string allowed = "YyNn";
  std::string result;
  int16_t length = 0;
  EXPECT_EQ(door.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); }), 0);
  EXPECT_NE(RowWith(kIdleText), 0);
  EXPECT_GE(door.m.clock.now, door.start + IdleDoor::kLimit);
}

TEST(IdleLimit, CountStartsAgainAtEveryKeyTakenOrRefused) {
  // One key every limit-minus-one seconds for ten minutes, then walks away:
  // the door ends one limit after the last key, not before.
  for (const PromptKind& kind : AllPrompts()) {
    if (std::string(kind.name) == "Pause") continue;  // any key ends a pause
    SCOPED_TRACE(kind.name);
    IdleDoor door;
    double at = door.start;
    for (int i = 0; i < 10; ++i) {
      at += IdleDoor::kLimit - 1;
      door.line.At(at, i % 2 == 0 ? "\t" : "\x1b");  // refused everywhere
    }
    EXPECT_EQ(door.m.RunUntilExit([&] { (void)kind.run(); }), 0);
    EXPECT_GE(door.m.clock.now, at + IdleDoor::kLimit);
    // A lone Esc is a key once it is known to be alone: a nap later.
    EXPECT_LT(door.m.clock.now, at + IdleDoor::kLimit + 0.3);
    EXPECT_EQ(door.line.sent.find(kIdleBytes), door.line.sent.size() - kIdleBytes.size());
  }
}

TEST(IdleLimit, TypingCallerIsNeverEnded) {
  for (const PromptKind& kind : AllPrompts()) {
    SCOPED_TRACE(kind.name);
    IdleDoor door;
    double at = door.start;
    // Pause takes its first key: the caller pressed it just in time.
    const int keys = std::string(kind.name) == "Pause" ? 0 : 12;
    for (int i = 0; i < keys; ++i) {
      at += IdleDoor::kLimit - 1;
      door.line.At(at, "\t");  // refused by every prompt: still a key
    }
    at += IdleDoor::kLimit - 1;
    door.line.At(at, kind.answer);
    std::string got;
    EXPECT_EQ(door.m.RunUntilExit([&] { got = kind.run(); }), std::nullopt);
    EXPECT_EQ(got, "y");
    EXPECT_EQ(door.line.sent.find("Idle"), std::string::npos);
    EXPECT_GE(door.m.clock.now, at);
  }
}

TEST(IdleLimit, AcceptedKeysRestartTheCountToo) {
  IdleDoor door;
  double at = door.start;
  for (char c : std::string("hello")) {
    at += IdleDoor::kLimit - 1;
    door.line.At(at, std::string(1, c));
  }
  door.line.At(at + IdleDoor::kLimit - 1, "\r");
  std::string allowed;
  std::string result;
  int16_t length = 0;
  EXPECT_EQ(door.m.RunUntilExit([&] { GetInputWatched("", "Text:", result, length, allowed); }),
            std::nullopt);
  EXPECT_EQ(result, "hello");
}

TEST(IdleLimit, WaitSpanningMidnightStillEnds) {
  IdleDoor door;
  door.m.clock.now = 86400.0 - 30.0;
  door.start = door.m.clock.now;
  std::string allowed = "YyNn";
  std::string result;
  int16_t length = 0;
  EXPECT_EQ(door.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); }), 0);
  EXPECT_LT(door.m.clock.now, door.start + IdleDoor::kLimit + 0.2);
}

// DOOR_IDLE_LIMIT as a test sets it, put back as it was afterwards.
class IdleSetting : public ::testing::Test {
 protected:
  IdleSetting() {
    if (const char* v = std::getenv("DOOR_IDLE_LIMIT")) saved_ = v;
  }
  ~IdleSetting() override {
    if (saved_) {
      setenv("DOOR_IDLE_LIMIT", saved_->c_str(), 1);
    } else {
      unsetenv("DOOR_IDLE_LIMIT");
    }
    testing::ResetGlobal("idle limit");
  }
  static void Set(const char* setting) {
    if (setting) {
      setenv("DOOR_IDLE_LIMIT", setting, 1);
    } else {
      unsetenv("DOOR_IDLE_LIMIT");
    }
    testing::ResetGlobal("idle limit");
  }
  // Waits at the yes/no question until the caller answers `after` seconds
  // in, or the door ends first: the exit code then.
  static std::optional<int> WaitAtTheQuestion(IdleDoor& door, double after) {
    door.line.At(door.start + after, "y\r");
    std::string allowed = "YyNn";
    std::string result;
    int16_t length = 0;
    return door.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); });
  }
  std::optional<std::string> saved_;
};

TEST_F(IdleSetting, RemoteCallerIsSentBackAfterFiveMinutesByDefault) {
  IdleDoor door;
  Set(nullptr);
  EXPECT_EQ(IdleLimitSeconds(), 300);
  EXPECT_EQ(WaitAtTheQuestion(door, 5400.0), 0);
  EXPECT_GE(door.m.clock.now, door.start + 300);
  EXPECT_LT(door.m.clock.now, door.start + 300.2);
  EXPECT_EQ(door.line.sent, door.line.sent_before_waiting + kIdleBytes);
}

TEST_F(IdleSetting, ZeroOrTheSysopsOwnSessionWaitsAsLongAsItTakes) {
  for (const char* setting : {"0", " 0 ", "000"}) {
    SCOPED_TRACE(setting);
    IdleDoor door;
    Set(setting);
    EXPECT_EQ(IdleLimitSeconds(), 0);
    // An hour and a half at the question.
    EXPECT_EQ(WaitAtTheQuestion(door, 5400.0), std::nullopt);
    EXPECT_EQ(door.line.sent.find("Idle"), std::string::npos);
  }
  IdleDoor local;
  DoorSession.LocalOnly = -1;
  Set(nullptr);
  EXPECT_EQ(IdleLimitSeconds(), 0);
  local.m.keyboard.Push("y");
  local.m.keyboard.Push("\r");
  std::string allowed = "YyNn";
  std::string result;
  int16_t length = 0;
  local.m.clock.now += 5400.0;
  EXPECT_EQ(local.m.RunUntilExit([&] { GetInput("", "Well?", result, length, allowed); }),
            std::nullopt);
  EXPECT_EQ(result, "y");
}

TEST_F(IdleSetting, SettingIsReadOnceFromTheEnvironment) {
  Set(" 300 ");
  EXPECT_EQ(IdleLimitSeconds(), 300);
  // A change after the first reading does not move the limit of a running door.
  setenv("DOOR_IDLE_LIMIT", "5", 1);
  EXPECT_EQ(IdleLimitSeconds(), 300);
}

}  // namespace
}  // namespace door
