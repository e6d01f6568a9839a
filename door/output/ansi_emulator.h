// The local ANSI interpreter: draws art on the sysop's screen from the same
// bytes the caller's terminal gets. Local screen only; sends nothing. Its
// core works on whatever state and screen it is handed, so the same
// interpreter draws art away from the sysop's screen too (the board's web
// page) and can be tested and fuzzed alone. Somewhat over 400 lines with
// its source: one state machine, with its fast path for runs of plain bytes
// beside the byte-at-a-time path it must match.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/codec/screen.h"

namespace door {

// Where the interpreter is in an escape sequence, and the colour and saved
// cursor it keeps; a zero state is a screen's start.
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
  bool operator==(const AnsiState&) const = default;
};

// Lives for the whole run; zero at start, never reset by the door.
inline AnsiState AnsiEmulator;

// The interpreter over a state and a screen of the caller's own.
// `status_line_on`: row 25 holds the sysop's status line, so a form feed
// clears rows 1-24 only (the door passes its StatusLineOn).
void AnsiChar(AnsiState& state, codec::LocalScreen& screen, bool status_line_on, char c);
// AnsiChar for each byte of the text in turn, without a line end: art shown
// in pieces goes through the interpreter without a string per byte.
void AnsiText(AnsiState& state, codec::LocalScreen& screen, bool status_line_on,
              std::string_view text);
// AnsiText, then a new line on the screen.
void AnsiLine(AnsiState& state, codec::LocalScreen& screen, bool status_line_on,
              std::string_view line);
// One byte the long way, without the shortcuts AnsiChar and AnsiText take
// for plain text and parameter digits: what those shortcuts must agree with.
void AnsiStep(AnsiState& state, codec::LocalScreen& screen, bool status_line_on, char c);

// The door's own: AnsiEmulator on the sysop's screen.
void AnsiChar(const std::string& c);
void AnsiText(std::string_view text);
void AnsiLine(const std::string& line);

}  // namespace door
