#include "door/input/prompt.h"

#include "door/input/idle_count.h"
#include "door/input/line_editor.h"
#include "door/link/carrier_watch.h"
#include "door/link/key_poll.h"
#include "door/link/status_line.h"
#include "door/output/text_output.h"
#include "door/output/time_watch.h"
#include "door/platform/global_reset.h"
#include "door/session/door_session.h"

namespace door {
namespace {

constexpr const char* kBackspaceAndEnter = "\x08\x0d";

const platform::GlobalKept default_keys_kept("DefaultKeys, a constant", DefaultKeys);

// One key from the allowed set, echoed (or masked) and ended with a line end.
// Enter and backspace mean nothing special here: they are answers like any
// other key when the set holds them.
void OneKey(const std::string& mask, const std::string& prompt, std::string& result,
            std::string& allowed, bool watched) {
  CompleteAllowedKeys(allowed, false);
  PrintText(prompt + " ");
  const std::string key = WaitForAllowedKey(allowed, watched);
  if (key.empty()) return;
  result = key;
  PrintText(mask.empty() ? key : mask);
  NewLine();
}

void Prompted(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed, bool watched) {
  if (length == -1) {
    OneKey(mask, prompt, result, allowed, watched);
  } else {
    EditLine(mask, prompt, result, length, allowed, watched);
  }
}

}  // namespace

std::string WaitForAllowedKey(const std::string& allowed, bool watched) {
  IdleCount idle;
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
    if (!KeyAllowed(key, allowed)) continue;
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

void GetInput(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed) {
  // Never looks at the time: a caller may sit here past the limit for as
  // long as the carrier holds.
  Prompted(mask, prompt, result, length, allowed, false);
}

void GetInputWatched(const std::string& mask, const std::string& prompt, std::string& result,
                     int16_t& length, std::string& allowed) {
  Prompted(mask, prompt, result, length, allowed, true);
}

}  // namespace door
