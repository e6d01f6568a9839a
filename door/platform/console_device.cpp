#include "door/platform/console_device.h"

#include <unistd.h>

#include "door/platform/write_all.h"

namespace door::platform {

void StdoutConsole::Write(std::string_view bytes) {
  // The console device has no way to report failure; output that cannot be
  // written (standard output closed) is lost, as on a console that is off.
  (void)WriteAll(STDOUT_FILENO, bytes);
}

}  // namespace door::platform
