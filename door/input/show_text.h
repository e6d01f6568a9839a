// A text file shown to the caller and the sysop as colour-coded text, line
// by line, with the pause prompt after each screenful when asked. In input
// because the paging waits for the caller's key; the file is read and cut
// into lines by door/output/art_file.h.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Shows the file `name` (any case) on both screens as colour-coded text,
// line by line up to a Ctrl-Z; `abortable` nonzero lets a space from either
// side stop it, `paging` nonzero pauses after every 23 lines. A missing,
// empty or unreadable file prints "<name> NOT Found!" with the bell instead.
void ShowText(const std::string& name, int16_t abortable, int16_t paging);

}  // namespace door
