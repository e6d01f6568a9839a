// What every drop-file reader shares: the file test, the door's end when the
// drop file is missing, and the first lines of the file, a short file's
// missing lines given as empty ones. Writes no session field but ErrorText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace door {

// Ends the door as a missing drop file does: ErrorText = `message`, the
// message on the local screen, a debug-log record, the door's end.
[[noreturn]] void DropFileRefused(const std::string& message);

// Exactly `count` lines of the drop file `name` (matched without regard to
// case). When the file is missing or empty: ErrorText = `missing_message`,
// the message on the local screen, a debug-log record, and the door ends.
std::vector<std::string> ReadDropFile(const std::string& name, size_t count,
                                      const std::string& missing_message);

// The line's leading number clamped into a 16-bit or 32-bit field.
int16_t Number16(const std::string& line);
int32_t Number32(const std::string& line);

}  // namespace door
