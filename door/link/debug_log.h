// The record of fatal errors: one line appended to DEBUG.MUL, then the end
// of the door.
#pragma once

#include <string>

namespace door {

[[noreturn]] void DebugLog();

// A record of `text` in the form of an error text's (the text, the program's
// name, the date and time) for a fault the door lives with; the door goes on.
void DebugNote(const std::string& text);

}  // namespace door
