#include "door/input/pause.h"

#include <cstdint>
#include <limits>
#include <string>

#include "door/codec/coded_text.h"
#include "door/input/erase_chars.h"
#include "door/input/idle_count.h"
#include "door/link/carrier_watch.h"
#include "door/link/key_poll.h"
#include "door/output/text_output.h"
#include "door/platform/global_reset.h"
#include "door/session/door_session.h"

namespace door {
namespace {

// Shown when the host program chose no wording of its own; it stays in the
// record for every later pause.
constexpr const char* kDefaultPausePrompt =
    "\x03"
    "2Press <\x03"
    "6ANY KEY\x03"
    "2> To Continue\x03"
    "0";

// Colour code 0, grey on black.
const std::string kPlainColor =
    "\x03"
    "0";
const platform::GlobalKept plain_color_kept("kPlainColor, a constant", kPlainColor);

}  // namespace

void Pause() {
  if (DoorSession.PausePrompt.empty()) DoorSession.PausePrompt = kDefaultPausePrompt;
  // Colour 0 first, so the centring blanks are plain on both screens.
  PrintText(kPlainColor + codec::CenterText(DoorSession.PausePrompt));
  IdleCount idle;
  for (;;) {
    // A resumed carrier loss leaves the prompt where it is.
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
    // Any key at all ends the wait, and is used up: no later prompt sees it.
    if (GetKey().empty()) {
      idle.Check();
      IdleForKey();
      continue;
    }
    // As many columns as the prompt filled: the blanks and the visible text.
    const size_t columns = codec::CenterText(codec::StripCodes(DoorSession.PausePrompt)).size();
    const size_t most = static_cast<size_t>(std::numeric_limits<int16_t>::max());
    EraseChars(static_cast<int16_t>(columns < most ? columns : most));
    return;
  }
}

}  // namespace door
