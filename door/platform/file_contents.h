// Reads a plain file whole, up to a bound, and lists the names in a
// directory, for the codecs above that parse bytes they are handed (message
// bases, packets). Opens nothing but plain files and never writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "door/platform/files.h"

namespace door::platform {

// Puts the whole of the plain file at `path` in `contents`. A file bigger
// than `max_bytes` is refused unread, as is anything that is not a plain
// file (see OpenPlainFile). Returns the failure naming the file, empty on
// success; `contents` is empty after a failure.
std::string ReadWholeFile(const std::string& path, size_t max_bytes, std::string& contents,
                          LinkAtName links = LinkAtName::kRefused);

// Puts the names in `directory` ("" for the current one), "." and ".."
// left out, in `names`, sorted bytewise. A directory of more than
// `max_names` names is refused: its reader would have no bound. Returns the
// failure naming the directory, empty on success.
std::string ListDirectory(const std::string& directory, size_t max_names,
                          std::vector<std::string>& names);

}  // namespace door::platform
