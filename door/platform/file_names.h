// Names that come in any case on a case-sensitive file system: a name in
// the current directory, or every component of a path, matched without
// regard to case (ASCII letters only), an exact match preferred. DOS-era
// drop files and configuration paths name files in capitals; the files on
// Linux are in whatever case the sysop made them. Looks, never opens.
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

// The directory part of a path, with its slash; empty for a bare name.
std::string DirectoryOf(const std::string& path);

}  // namespace door::platform
