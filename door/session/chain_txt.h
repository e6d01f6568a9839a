// Reads CHAIN.TXT from the current directory into DoorSession, for doors
// started by a BBS that writes that form. Touches only the caller's fields.
#pragma once

namespace door {

// Fills the caller's fields from CHAIN.TXT, or ends the door (message on the
// local screen, a debug-log record) when the file is missing or empty.
void ReadChainTxt();

}  // namespace door
