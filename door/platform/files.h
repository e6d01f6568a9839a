// File names on a case-sensitive file system for a door whose names come in
// any case: a name in the current directory, or every component of a path,
// is matched without regard to case, an exact match preferred.
#pragma once

#include <string>

namespace door::platform {

// The name of the file in the current directory that matches `name` without
// regard to case; `name` itself when nothing matches (so it can be created).
std::string FindFile(const std::string& name);

// `path` with every component resolved without regard to case. Components
// that do not exist are kept as given. A DOS-style "C:" drive prefix or
// backslashes are not translated.
std::string ResolvePath(const std::string& path);

}  // namespace door::platform
