#include "door/platform/real_machine.h"

#include <unistd.h>

#include <memory>

#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/platform/serial_port.h"
#include "door/platform/terminal.h"

namespace door::platform {

void InstallRealMachine() {
  InstallSignalHandlers();
  // Both live until the process ends; the terminal restores itself from the
  // exit path, so its destructor never has to run.
  static std::unique_ptr<SysopTerminal> terminal = SysopTerminal::Open(STDIN_FILENO, STDOUT_FILENO);
  if (terminal) {
    InstallDisplay(terminal.get());
    InstallKeyboard(terminal.get());
  }
  static std::unique_ptr<SerialDriver> serial = MakeTtySerialDriver();
  InstallSerial(serial.get());
}

}  // namespace door::platform
