/*
 * Prints the board's fixed messages through the door's output calls.
 */
#include "board/screens.h"

#include "door/output/print_line.h"
#include "door/output/text_output.h"
#include "door/session/door_shutdown.h"

namespace board {

void ShowLine(const std::string& text) {
  door::PrintLine(text, 0, 1);
}

void ShowCredits() {
  door::NewLine();
  ShowLine(
      "\x03"
      "3Zindo v2.0\x03"
      "0 - the one-liner board");
  door::NewLine();
}

// Declared noreturn, so DoorShutdown has to come last and must not come back.
void Goodbye() {
  door::PrintText("Please wait while the BBS reloads...");
  door::DoorShutdown();
}

}  // namespace board
