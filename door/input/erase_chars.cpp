#include "door/input/erase_chars.h"

#include "door/output/text_output.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {
namespace {

// The erase of one character as the caller's terminal sees it.
constexpr const char* kEraseStep = "\x08 \x08";  // backspace, space, backspace

}  // namespace

void EraseChars(int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    if (DoorSession.DirectVideo != 0) {
      // Within the row only. In column 1 the cursor cannot go left, so the
      // space lands in column 1 and the cursor comes back to it, which is
      // what the caller's terminal does with the same three bytes.
      auto& screen = platform::Screen();
      screen.Locate(screen.Row(), screen.Col() - 1);
      screen.Write(" ");
      screen.Locate(screen.Row(), screen.Col() - 1);
      SendString(kEraseStep);
    } else {
      PrintConsole(kEraseStep);
    }
  }
}

}  // namespace door
