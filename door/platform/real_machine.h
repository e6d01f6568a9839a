// Puts the real devices under the door library: the sysop's terminal (when
// standard output is one) as local screen and keyboard, the tty serial
// driver for the caller's line, and the signal flags. Door programs call it
// once, first thing in main().
#pragma once

namespace door::platform {

void InstallRealMachine();

}  // namespace door::platform
