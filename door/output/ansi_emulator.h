// The local ANSI interpreter: draws art on the sysop's screen from the same
// bytes the caller's terminal gets. Local screen only; sends nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

struct AnsiState {
  bool GotEscape = false;
  bool InSequence = false;
  bool MusicMode = false;
  std::array<std::string, 5> ParamText;
  int16_t ParamIndex = 0;
  int16_t SavedRow = 0;
  int16_t SavedCol = 0;
  int16_t BaseFore = 0;
  int16_t BoldAdd = 0;
  int16_t BlinkAdd = 0;
  int16_t CurFore = 0;
  int16_t CurBack = 0;
};

// Lives for the whole run; zero at start, never reset by the door.
inline AnsiState AnsiEmulator;

void AnsiChar(const std::string& c);
// AnsiChar for each byte of the text in turn, without a line end: art shown
// in pieces goes through the interpreter without a string per byte.
void AnsiText(std::string_view text);
void AnsiLine(const std::string& line);

}  // namespace door
