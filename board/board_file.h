// The board file ZINDO.DAT: ten one-liners, newest first, shared by every
// node in the directory. Saving takes a lock across the read and the rewrite
// and replaces the file whole, so no node's line is lost and a killed node
// leaves the old board or the new one, never half of one. A save that cannot
// be made is told to the sysop, the log and the caller; it never runs
// without the lock.
#pragma once

#include <string>
#include <vector>

#include "board/board_store.h"

namespace board {

void EnsureBoardFile();
void ShowBoard(const std::string& name);
// true when the line is on the board.
bool SaveBoard(const std::string& stored_line);

// The first display (phase A) and the second (phase E).
void ShowFirstBoard();
void ShowBoardAgain();

}  // namespace board
