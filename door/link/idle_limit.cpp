#include "door/link/idle_limit.h"

#include <cstdlib>
#include <string_view>

#include "door/codec/decimal.h"
#include "door/platform/global_reset.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"

namespace door {
namespace {

constexpr const char* kSetting = "DOOR_IDLE_LIMIT";

// The longest limit: a day.
constexpr int32_t kLongestIdleLimit = 24 * 60 * 60;

// The most of a refused setting the log line shows: enough to recognise it,
// and a pasted screenful cannot swell the shared log.
constexpr size_t kMostShown = 40;

// The limit in force, or -1 while the environment has not been read.
int32_t idle_limit = -1;
const platform::GlobalReset idle_limit_reset(
    "idle limit", [] { idle_limit = -1; }, idle_limit);

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The setting as the log shows it: one line of printable text, cut short.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text.substr(0, kMostShown)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7f && c != '"' ? c : '?';
  }
  if (text.size() > kMostShown) shown += "...";
  return shown;
}

}  // namespace

bool ParseIdleLimit(const std::string& text, int32_t& seconds) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  uint32_t value = 0;
  // Saturates: a 40-digit setting is a day, not an overflow.
  const size_t digits =
      codec::LeadingDecimal(std::string_view(text).substr(at), kLongestIdleLimit, value);
  if (digits == 0) return false;
  at += digits;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at != text.size()) return false;
  seconds = static_cast<int32_t>(value);
  return true;
}

void SettleIdleLimit() {
  // Nobody walks away from their own keyboard and leaves a caller waiting.
  const int32_t fallback = DoorSession.LocalOnly != 0 ? 0 : kDefaultIdleLimitSeconds;
  idle_limit = fallback;
  const char* value = std::getenv(kSetting);
  if (value == nullptr) return;
  const std::string text = value;
  if (text.find_first_not_of(" \t") == std::string::npos) return;  // set to nothing
  int32_t seconds = 0;
  if (ParseIdleLimit(text, seconds)) {
    idle_limit = seconds;
    return;
  }
  // A mistyped limit must neither end calls early nor silently mean none.
  AppendDebugRecord(std::string(kSetting) + "=\"" + Shown(text) +
                    "\" is not a whole number of seconds; idle limit " +
                    (fallback != 0 ? std::to_string(fallback) + " s" : std::string("off")) + ".  ");
}

int32_t IdleLimitSeconds() {
  if (idle_limit < 0) SettleIdleLimit();
  return idle_limit;
}

}  // namespace door
