// Writes a whole byte string to a descriptor: interrupted writes retried,
// short writes finished, a full non-blocking descriptor waited on for a
// bounded time. It never changes the descriptor's flags.
#pragma once

#include <string_view>

namespace door::platform {

// true when every byte was written. A descriptor that takes no byte for
// `stall_seconds` (a terminal that stopped reading) is given up on, as is one
// that fails in any other way, so a dead sysop terminal cannot hang the door.
bool WriteAll(int fd, std::string_view bytes, double stall_seconds = 5.0);

}  // namespace door::platform
