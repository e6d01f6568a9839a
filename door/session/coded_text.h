// Colour-coded text (Ctrl-C and a code character select a colour) as plain
// text: what of it shows, and the blanks that centre it by what shows. Pure
// and low in the order, so the carrier watch can centre its message before
// any output is up; it prints nothing and knows no colours.
#pragma once

#include <string>

namespace door {

std::string CenterText(const std::string& text);
std::string StripCodes(const std::string& text);

}  // namespace door
