// Colour-coded text (Ctrl-C and a code character select a colour) as plain
// text: what of it shows, and the blanks that centre it by what shows. Pure
// and low in the order, so the carrier watch can centre its message before
// any output is up; it prints nothing and knows no colours.
#pragma once

#include <string>

namespace door {

// `text` behind the blanks that centre what of it shows on column 39 of an
// 80-column line; a text that shows 80 columns or more comes back unchanged.
std::string CenterText(const std::string& text);
// `text` without its colour codes: every Ctrl-C and the byte after it go.
std::string StripCodes(const std::string& text);

}  // namespace door
