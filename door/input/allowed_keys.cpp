#include "door/input/allowed_keys.h"

#include <optional>

#include "door/input/idle_count.h"
#include "door/link/carrier_watch.h"
#include "door/link/key_poll.h"
#include "door/link/status_line.h"
#include "door/output/time_watch.h"
#include "door/platform/global_reset.h"
#include "door/platform/wake_deadlines.h"
#include "door/session/door_session.h"

namespace door {
namespace {

constexpr const char* kBackspaceAndEnter = "\x08\x0d";

const platform::GlobalKept default_keys_kept("DefaultKeys, a constant", DefaultKeys);

}  // namespace

std::string WaitForAllowedKey(const std::string& allowed, bool watched,
                              bool (*also_taken)(const std::string& key)) {
  IdleCount idle;
  // A watched wait looks at the time again when the limit or the minute
  // shown can have changed.
  std::optional<platform::WakeDeadline> time_wake;
  if (watched) time_wake.emplace(SecondsToTimeCheck);
  for (;;) {
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return {};
    std::string key = GetKey();
    if (watched) TimeCheck();
    if (key.empty()) {
      idle.Check();
      IdleForKey();
      continue;
    }
    // Refused or not, a key shows someone is there.
    idle.KeyCame();
    if (!KeyAllowed(key, allowed) && (also_taken == nullptr || !also_taken(key))) continue;
    if (watched) DrawStatusLine();
    return key;
  }
}

void CompleteAllowedKeys(std::string& allowed, bool line_mode) {
  if (allowed.empty()) {
    allowed = DefaultKeys + kBackspaceAndEnter;
  } else if (line_mode) {
    allowed += kBackspaceAndEnter;
  }
}

bool KeyAllowed(const std::string& key, const std::string& allowed) {
  // No case folding: a prompt that takes both cases lists both ("YyNn").
  return !key.empty() && allowed.find(key) != std::string::npos;
}

}  // namespace door
