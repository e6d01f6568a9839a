// Reads DORINFOn.DEF (n the node number) from the current directory into
// DoorSession, for doors started by a BBS that writes that form. Touches
// only the caller's fields; DteRate, RealName and NodeNumber stay as they are.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// The drop file's name for a node: DORINFO1.DEF, DORINFO12.DEF.
std::string DorInfoName(int16_t node);

// Fills the caller's fields from DORINFOn.DEF for `node`, or ends the door
// (message on the local screen, a debug-log record) when the file is missing
// or empty. `node` is only read.
void ReadDorInfo(int16_t& node);

}  // namespace door
