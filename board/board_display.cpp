/*
 * Hands the cleaned, centred line to the colour-code printer, then ends the line.
 */
#include "board/board_display.h"

#include "board/line_rules.h"
#include "door/output/text_output.h"

namespace board {

void ShowBoardLine(const door::Sinks& out, const std::string& line) {
  door::PrintText(out, ShownBoardLine(line));
  door::NewLine(out);
}

}  // namespace board
