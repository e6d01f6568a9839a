#include "door/input/prompt.h"

#include "door/input/allowed_keys.h"
#include "door/input/line_editor.h"
#include "door/output/text_output.h"

namespace door {
namespace {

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
