// The board's own lines of a call that are not the board's content: a line
// of the dialogue with its watches, the credits and the last words before
// the caller goes back to the BBS.
#pragma once

#include <string>

namespace board {

// A line with a line end, no bell, then the time check and the status line.
void ShowLine(const std::string& text);
void ShowCredits();
[[noreturn]] void Goodbye();

}  // namespace board
