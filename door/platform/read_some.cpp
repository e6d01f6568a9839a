/*
 * Turns the outcome of read() into a ReadResult, whose kind starts as kFailed, so the error path
 * changes it only for a descriptor with nothing yet.
 */
#include "door/platform/read_some.h"

#include <unistd.h>

#include <cerrno>

namespace door::platform {

ReadResult ReadSome(int fd, char* buffer, size_t size) {
  ReadResult result;
  // A zero-byte read() may return 0, which would pass for kEnded below.
  if (size == 0) {
    result.error = EINVAL;
    return result;
  }
  ssize_t got;
  do {
    got = read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    result.kind = ReadResult::kBytes;
    result.bytes = static_cast<size_t>(got);
  } else if (got == 0) {
    result.kind = ReadResult::kEnded;
  } else {
    result.error = errno;
    if (errno == EAGAIN || errno == EWOULDBLOCK) result.kind = ReadResult::kNotReady;
  }
  return result;
}

}  // namespace door::platform
