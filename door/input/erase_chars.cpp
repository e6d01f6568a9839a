#include "door/input/erase_chars.h"

#include "door/output/sinks.h"

namespace door {
namespace {

// The erase of one character as the caller's terminal sees it.
constexpr const char* kEraseStep = "\x08 \x08";  // backspace, space, backspace

}  // namespace

void EraseChars(int16_t count) {
  const Sinks out = Sinks::Door();
  for (int16_t i = 0; i < count; ++i) {
    out.DrawThenSend(kEraseStep, [](codec::LocalScreen& screen) {
      // Within the row only. In column 1 the cursor cannot go left, so the
      // space lands in column 1 and the cursor comes back to it, which is
      // what the caller's terminal does with the same three bytes.
      screen.Locate(screen.Row(), screen.Col() - 1);
      screen.Write(" ");
      screen.Locate(screen.Row(), screen.Col() - 1);
    });
  }
}

}  // namespace door
