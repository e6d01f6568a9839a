// The board file ZINDO.DAT: ten one-liners, newest first, shared by every
// node in the directory. Saving takes a lock across the read and the rewrite
// and replaces the file whole, so no node's line is lost and a killed node
// leaves the old board or the new one, never half of one. A save that cannot
// be made is told to the sysop, the log and the caller; it never runs
// without the lock.
#pragma once

#include <string>
#include <vector>

#include "board/board_settings.h"
#include "board/board_store.h"

namespace board {

// The door's wait for the nodes' queue and lock, never blocking: it sleeps
// in the door's one wait (platform Idle), woken when its turn in the queue
// comes, so the caller's hang-up, a signal and the time limit end the door
// here as anywhere else, and the sysop's status line goes on.
// ZINDO_LOCK_WAIT bounds it; `slices` are the sleeps between tries when
// nothing wakes it.
LockWait DoorLockWait(LockSlices slices = RandomLockSlice);

// Makes a missing or empty board ten blank lines under the nodes' lock. The
// lock held by another node is not waited for: the board is left to the
// first save that gets it, and false says so when it is still missing or
// empty. A board that cannot be made is told as a save's failure is.
bool EnsureBoardFile();
// With `settings` that show authors, each line with its author.
void ShowBoard(const std::string& name, const BoardSettings& settings = {});
// true when the line is on the board. With settings, who wrote it is kept
// beside the board; on a network, it goes out as a post to the echo.
bool SaveBoard(const std::string& stored_line, const BoardSettings& settings = {});

// On a network, the one-liners that came from other BBSes put on the board
// (before the first display). Never waits for another node's lock.
void TakeInNetwork(const BoardSettings& settings);

// The first display (phase A), ten blank lines for a board left to the next
// save; and the second (phase E).
void ShowFirstBoard(const BoardSettings& settings = {});
void ShowBoardAgain(const BoardSettings& settings = {});

}  // namespace board
