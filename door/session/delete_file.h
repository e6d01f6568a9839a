// A door program's removal of one of its own files by name (a saved game,
// a score file), the name matched without regard to case as FileExists
// matches it. Removes only what the name itself is: never a directory,
// never what a link points at.
#pragma once

#include <string>

namespace door {

// Removes the file if it is there; a missing name or a directory is left alone.
void DeleteFile(const std::string& name);

}  // namespace door
