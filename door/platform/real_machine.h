// Puts the real devices under the door library: the sysop's terminal
// (DOOR_CONSOLE, else standard output when it is a terminal and not the
// caller's line), the mirror socket for zindo-watch, the caller's line
// (UTF-8 when DOOR_CHARSET or the drop file asks for it) and the signal
// flags. Door programs call it once, first thing in main().
#pragma once

namespace door::platform {

void InstallRealMachine();

}  // namespace door::platform
