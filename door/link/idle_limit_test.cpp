/*
 * Checks the idle limit in two stages: the parser alone against a table of texts, then the number
 * a session settles on from the environment and its own kind. The session tests go through one
 * helper, which sets the variable and the kind of session before it settles, because the result
 * depends on both. The limit and the environment outlive a test, so the fixture resets the one and
 * puts back the other around each test.
 */
#include "door/link/idle_limit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/globals.h"

namespace door {
namespace {

TEST(ParseIdleLimit, WholeSecondsOnly) {
  struct Case {
    const char* text;
    std::optional<int32_t> seconds;  // nullopt: refused
  };
  const Case cases[] = {
      {"0", 0},
      {"000", 0},
      {"60", 60},
      {"1", 1},
      {" 60 ", 60},
      {"\t30\t", 30},
      {"007", 7},
      {"86400", 86400},                                   // a day: the longest limit
      {"86401", 86400},                                   // longer ones are a day
      {"99999999999999999999999999999999999999", 86400},  // saturates, no overflow
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"3m", std::nullopt},
      {"10s", std::nullopt},
      {"1e3", std::nullopt},
      {"6 0", std::nullopt},
      {"abc", std::nullopt},
      {"0x10", std::nullopt},
      {"3.5", std::nullopt},
  };
  for (const Case& c : cases) {
    // No accepted text gives -1, so finding it afterwards proves that a refusal wrote nothing.
    int32_t seconds = -1;
    const bool taken = ParseIdleLimit(c.text, seconds);
    EXPECT_EQ(taken ? std::optional<int32_t>(seconds) : std::nullopt, c.seconds)
        << "setting \"" << c.text << "\"";
    if (!taken) {
      EXPECT_EQ(seconds, -1) << "a refused setting leaves the number alone";
    }
  }
}

// A node directory and DOOR_IDLE_LIMIT as each test sets them.
class IdleLimitTest : public ::testing::Test {
 protected:
  IdleLimitTest() {
    // Copied into a string at once, because a later setenv may invalidate the pointer getenv
    // returned.
    if (const char* v = std::getenv("DOOR_IDLE_LIMIT")) saved_ = v;
    testing::ResetGlobal("idle limit");
    DoorSession.ProgramName = "Zindo v2.00b";
  }
  ~IdleLimitTest() override {
    if (saved_) {
      setenv("DOOR_IDLE_LIMIT", saved_->c_str(), 1);
    } else {
      unsetenv("DOOR_IDLE_LIMIT");
    }
    testing::ResetGlobal("idle limit");
  }
  // The limit a session settles on with this setting (nullptr: unset).
  int32_t Settled(const char* setting, bool remote) {
    if (setting) {
      setenv("DOOR_IDLE_LIMIT", setting, 1);
    } else {
      unsetenv("DOOR_IDLE_LIMIT");
    }
    DoorSession.LocalOnly = remote ? 0 : -1;
    // Called outright, since IdleLimitSeconds settles only while the limit is negative: a second
    // setting within one test would otherwise get the first one's number.
    SettleIdleLimit();
    return IdleLimitSeconds();
  }
  // A log that was never created reads as empty, so "" means no record was written.
  std::string Log() const { return dir.Exists("DEBUG.MUL") ? dir.Read("DEBUG.MUL") : ""; }

  testing::FakeMachine m;
  testing::TempDir dir;
  std::optional<std::string> saved_;
};

TEST_F(IdleLimitTest, FiveMinutesForARemoteCallerAndNoneLocallyByDefault) {
  EXPECT_EQ(Settled(nullptr, true), 300);
  EXPECT_EQ(Settled(nullptr, false), 0);
  EXPECT_EQ(Settled("", true), 300);  // set to nothing is not set
  EXPECT_EQ(Settled("  ", false), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(IdleLimitTest, SettingChoosesForEverySession) {
  EXPECT_EQ(Settled("0", true), 0);
  EXPECT_EQ(Settled("45", true), 45);
  EXPECT_EQ(Settled("45", false), 45);
  EXPECT_EQ(Settled("0", false), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(IdleLimitTest, BadSettingIsLoggedAndTheDefaultHolds) {
  EXPECT_EQ(Settled("3m", true), 300);
  // The refusal falls back to the local default of 0, which the record words as "off" rather than
  // "0 s".
  EXPECT_EQ(Settled("-5", false), 0);
  EXPECT_EQ(Log(),
            "DOOR_IDLE_LIMIT=\"3m\" is not a whole number of seconds; idle limit 300 s.  "
            "Zindo v2.00b Date >12-21-1995 10:39:05\r\n"
            "DOOR_IDLE_LIMIT=\"-5\" is not a whole number of seconds; idle limit off.  "
            "Zindo v2.00b Date >12-21-1995 10:39:05\r\n");
}

TEST_F(IdleLimitTest, LogLineOfAHostileSettingIsOneShortLine) {
  // The first 40 characters are kept: 20 up to and including "[2J", then 20 of the x's. CR, LF,
  // both quotes and ESC each become a question mark.
  const std::string hostile = "1\r\n\"fake record\"\x1b[2J" + std::string(500, 'x');
  EXPECT_EQ(Settled(hostile.c_str(), true), 300);
  const std::string log = Log();
  // The first line break is also the record's last two bytes, so the setting added no line of its
  // own.
  EXPECT_EQ(log.find("\r\n"), log.size() - 2);
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  EXPECT_NE(log.find("DOOR_IDLE_LIMIT=\"1???fake record??[2Jxxxxxxxxxxxxxxxxxxxx...\""),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace door
