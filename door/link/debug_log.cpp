#include "door/link/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "door/link/door_start.h"
#include "door/link/errors.h"
#include "door/platform/files.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {
namespace {

// The error number as the log has always shown it: a blank where the sign
// of a negative number would stand.
std::string ErrorNumberText(int n) {
  return (n >= 0 ? " " : "") + std::to_string(n);
}

std::string Stamp() {
  auto& clock = platform::Time();
  // Taken once: the date and the time belong to the same moment.
  return " Date >" + clock.DateText() + " " + clock.TimeText();
}

std::string Record() {
  const std::string stamp = Stamp();
  const std::string& error_text = DoorSession.ErrorText;
  if (error_text.size() > 1) return error_text + DoorSession.ProgramName + stamp;
  return "Error >" + ErrorNumberText(LastError()) + " File >" + DoorSession.ProgramName + stamp;
}

// Several nodes share DEBUG.MUL: the whole record goes out in one write on
// an appending descriptor, so two nodes' records never mix within a line.
// A log that cannot be opened or written is given up on; the door still
// ends as it would have.
void Append(const std::string& line) {
  const std::string name = platform::FindFile("DEBUG.MUL");
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  ::close(fd);
}

}  // namespace

void DebugNote(const std::string& text) {
  Append(text + DoorSession.ProgramName + Stamp() + "\r\n");
}

void DebugLog() {
  const std::string line = Record() + "\r\n";
  Append(line);
  DoorShutdown();
}

}  // namespace door
