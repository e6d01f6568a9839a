// The one way out of the door: the caller's port handed back as it was
// found, the sysop's screen brought up to date, and the process's end. Low
// in the order so that every layer can end the door, the drop-file readers
// first among them; it prints nothing to the caller.
#pragma once

namespace door {

// Flushes and closes the port DoorStart opened (none when it opened none),
// hides the local cursor, draws the sysop's screen, then ends the process
// with exit code 0; it never returns.
[[noreturn]] void DoorShutdown();

}  // namespace door
