// The one-liner board: the story of one call, from the BBS starting the door
// to the caller going back.
#pragma once

#include <string>

namespace board {

int Run(int argc, char** argv);

// A line with a line end, no bell, then the time check and the status line.
void ShowLine(const std::string& text);
void ShowCredits();
[[noreturn]] void Goodbye();

}  // namespace board
