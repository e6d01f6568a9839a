#include "door/platform/console_device.h"

#include <unistd.h>

#include "door/platform/nonblocking_output.h"

namespace door::platform {

void StdoutConsole::Write(std::string_view bytes) {
  // The console device has no way to report failure; output that cannot be
  // written now (standard output closed or not read) is lost, as on a
  // console that is off.
  // Looked at afresh for every write (standard output may be replaced), and
  // never opened again: the door keeps no descriptor of its own on it.
  (void)NonBlockingOutput(STDOUT_FILENO, false).Write(bytes);
}

}  // namespace door::platform
