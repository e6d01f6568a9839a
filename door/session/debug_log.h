// The record of errors: one line appended to DEBUG.MUL, and for a fatal
// error then the end of the door.
#pragma once

#include <string>

namespace door {

// Appends the record of ErrorText (the number of the last error when it is
// empty or one character long), then ends the door.
[[noreturn]] void DebugLog();

// Appends the record that DebugLog would write for `error_text`, and goes
// on: for an error the door survives (a board that could not be saved).
void AppendDebugRecord(const std::string& error_text);

}  // namespace door
