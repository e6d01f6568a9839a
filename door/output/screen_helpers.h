// Drawing on both screens for door programs: clearing them, cursor placing,
// a colour pair, a double-line frame, stepping colours, slow typing.
// Everything goes through Sinks; nothing here keeps state between calls.
#pragma once

#include <cstdint>
#include <string>

#include "door/output/sinks.h"

namespace door {

// After the caller's carrier check: the caller gets ESC [ 2 J (ANSI) or a
// form feed, then the sysop's screen clears (rows 1-24 alone while the
// status line is on); the console gets the same bytes as printed text.
void ClearScreen(const Sinks& out);
// The caller gets ESC [ row ; col H (the numbers as given); the console the
// same bytes; the screen's cursor goes to the nearest cell on the screen,
// the text scrolling up one row for row 25 while the status line is on.
void GotoXY(const Sinks& out, int16_t row, int16_t col);

// ClearScreen on the door's sinks.
void ClearScreen();
// GotoXY on the door's sinks.
void GotoXY(int16_t row, int16_t col);
// For an ANSI caller only: the pair's SGR sequence to the caller, the pair
// on the sysop's screen (the console gets the sequence).
void SetColor(int16_t fore, int16_t back);
// For an ANSI caller only: a double-line frame in the pair from (top, left),
// one row above `bottom` and one column left of `right`, sides of 2 to 255,
// then grey on black and a line end.
void DrawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fore, int16_t back);
// For an ANSI caller only: each character in its own colour, stepping
// through 9-15 from `fore` (9 when outside 9-16). Leaves `fore` at the
// colour the next character would get.
void RainbowText(const std::string& text, int16_t& fore, int16_t back);
// The text one character at a time with a short pause after each, each out
// on both screens before its pause; a colour code does not work here.
void SlowPrint(const std::string& text);

}  // namespace door
