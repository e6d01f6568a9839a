// The door's file test: whether a file the door reads (a drop file, art, a
// board) is there. Looks only; never creates a file, and deletes only an
// empty one.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// -1 when the file exists and holds at least one byte, 0 otherwise. A file
// of length 0 is deleted and reported missing; a missing one is not created.
int16_t FileExists(const std::string& name);

}  // namespace door
