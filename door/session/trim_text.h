// A door program's text without the blanks around it (a name typed with
// spaces, a field of a fixed width). Pure; only the blank goes, tabs and
// colour codes stay text.
#pragma once

#include <string>

namespace door {

// `text` without the blanks before and after it; all blanks give "".
std::string TrimText(const std::string& text);

}  // namespace door
