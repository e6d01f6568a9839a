// The one-liner board: the story of one call, from the BBS starting the door
// to the caller going back.
#pragma once

namespace board {

int Run(int argc, char** argv);

}  // namespace board
