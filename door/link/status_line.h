// The sysop's status line on row 25: who is on, at what speed, minutes left
// and the door's name. Local screen only; the caller never sees it.
#pragma once

#include <cstdint>
#include <string>

#include "door/codec/number_text.h"

namespace door {

// Draws row 25 of the sysop's screen in StatusFore on StatusBack: the
// caller's name, the speed ("(LOCAL)" for 0), the minutes left and the
// ProgramName (cut to fit, and kept cut); nothing unless DirectVideo and
// StatusLineOn are nonzero. The cursor and colour stay as they were.
void DrawStatusLine();

// Seconds until the minutes the status line shows change, for a time limit
// `seconds_left` seconds away (a fraction, or a limit already past, too):
// when a watched wait must look at the time again for the line to be right.
double SecondsToNextMinuteShown(double seconds_left);
// Blanks row 25 in grey on black on the way out of the door, the text area
// left over all 25 rows.
void ClearStatusLine();

// A message the sysop must not miss (the board could not be saved), shown
// from the next draw until the door ends, in place of the door's name; ""
// takes it away.
void SetStatusNotice(const std::string& text);

}  // namespace door
