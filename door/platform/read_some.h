// Reads what a descriptor has, up to a buffer's size: an interrupted read
// retried, and the end of the input, a descriptor with nothing yet and a
// failure told apart. It never waits longer than one read does, and never
// changes the descriptor's flags.
#pragma once

#include <cstddef>

namespace door::platform {

struct ReadResult {
  enum Kind {
    kBytes,     // `bytes` (1 or more) were read
    kEnded,     // the end of the file, or the other side closed
    kNotReady,  // a non-blocking descriptor with nothing to read yet
    kFailed,    // any other failure
  } kind = kFailed;
  size_t bytes = 0;
  int error = 0;  // kNotReady's and kFailed's errno
};

// At most `size` bytes into `buffer`. A buffer of no bytes fails: a read of
// nothing cannot tell the end of a file from what comes next.
ReadResult ReadSome(int fd, char* buffer, size_t size);

}  // namespace door::platform
