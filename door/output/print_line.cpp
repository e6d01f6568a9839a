/*
 * Prints one text with an optional line end and bell, any nonzero flag counting as yes, and
 * redraws the status line last.
 */
#include "door/output/print_line.h"

#include "door/link/status_line.h"
#include "door/output/text_output.h"
#include "door/output/time_watch.h"

namespace door {

void PrintLine(const std::string& text, int16_t beep, int16_t new_line) {
  PrintText(text);
  if (new_line != 0) NewLine();
  if (beep != 0) Beep();
  TimeCheck();
  DrawStatusLine();
}

}  // namespace door
