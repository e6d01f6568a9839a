// The board file as the nodes share it, apart from any door: where it
// really lies (at the end of a ZINDO.DAT link too), its lines as a display
// reads them, and a change of its ten lines under the nodes' lock: the lock
// taken, the board read afresh under it, the change made, the file replaced
// whole. The door's save and the sysop's board tool both change the board
// here, each waiting for the lock in its own way, the nodes' saves in a
// queue of their own ahead of it. Nothing here touches a session, a caller
// or a screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "board/board_authors.h"
#include "door/platform/files.h"

namespace board {

inline constexpr int kBoardLines = 10;
inline constexpr const char* kBoardName = "ZINDO.DAT";

// The real place of the board at `name` (matched without regard to case):
// nodes that each run in their own directory share one board through a
// symbolic link named ZINDO.DAT, perhaps through several, and a change
// replaces the file at the end of the links, leaving every link as it is.
// The file there need not exist yet.
struct BoardPlace {
  std::string path;
  std::string error;  // why the links could not be followed
};
BoardPlace FindBoard(const std::string& name);

// Whether a plain file of at least one byte lies at `path`.
bool HoldsLines(const std::string& path);

// Every line of the board at `path` as a caller is shown them, read whole
// at once (another node may replace the file meanwhile; this reader gets
// the old board or the new). Only a plain file is read: anything else, or a
// file that cannot be opened, gives no lines and says why in `error`.
std::vector<std::string> ReadShownLines(const std::string& path, std::string& error);

// The ten lines a change would find, read without the lock: a board that
// is missing is the failure in `error`, an empty one ten single blanks.
std::vector<std::string> ReadBoardLines(const std::string& path, std::string& error);

// A file of the board's beside its real place (found without regard to
// case when the board is in the current directory).
std::string PathBeside(const std::string& board, const std::string& name);

// ZINDO.LCK beside the board's real place, where every node that shares it meets.
std::string LockPathFor(const std::string& board);
// ZINDO.LCQ beside it: the nodes' saves queue there for ZINDO.LCK.
std::string LockQueuePathFor(const std::string& board);

// How a change comes to ZINDO.LCK. A node's save (kBehindNodes) first waits
// its turn on ZINDO.LCQ and holds it until it lets go of ZINDO.LCK, so one
// node at a time is at the board's lock; the sysop's tool (kStraight) goes
// to ZINDO.LCK at once and so waits for the change under way, never for a
// crowd of nodes. No lock is handed over when it is let go, so the tool
// first puts a mark on ZINDO.LCT (shared: had at once, whoever else holds
// it) and takes it off once it holds ZINDO.LCK; the node first in the queue
// looks there before it comes to the lock, without taking anything, and
// waits while a mark is there. So at most the one node that looked before
// the mark comes to the lock ahead of the tool, however the processes are
// run. ZINDO.LCK alone guards the board: a door that knows no queue is as
// safe as before, and a save whose queue or mark file cannot serve (not a
// plain file, say) passes it by. One wait (and its bound) covers them all.
enum class LockQueue { kStraight, kBehindNodes };

// The first part of the names under which the files kept beside the board
// under its lock are written before they are renamed; what a killed change
// leaves of them goes at the next change.
inline constexpr const char* kNetworkStateTempPrefix = "ZINDO.NET.new.";

// How long a change waits for another holder of the lock: ZINDO_LOCK_WAIT
// seconds, 30 by default; and the failure once that has passed.
double LockWaitSeconds();
std::string LockHeldTooLong(const std::string& lock_path, double bound);

// Called each time the lock (or the nodes' queue for it) is found held by
// another process: waits a little and gives "" to try again, or the failure
// that ends the change.
// Each wait takes a place in the kernel's queue for the lock (FileLock's
// QueueFd) and wakes when its turn comes, so a crowd of nodes is let in one
// after another, much in the order they came, as fast as the saves go.
using LockWait = std::function<std::string(door::platform::FileLock& lock)>;
// The longest sleep between two tries when no turn wakes the wait (no place
// in the queue could be had): a save takes milliseconds. Each sleep is
// drawn at random about kLockNap, so waiters that began together do not
// try together.
inline constexpr double kLockNap = 0.05;
using LockSlices = std::function<double()>;
// A slice in [kLockNap / 2, kLockNap * 3 / 2) for `draw` in [0, 1).
double LockSlice(double draw);
// LockSlice of a draw from the system's random source.
double RandomLockSlice();
// For a program that waits on nothing else (the sysop's tool): sleeps in
// the queue until `bound` seconds have passed since it was made, then gives
// up.
LockWait PlainLockWait(double bound, LockSlices slices = RandomLockSlice);

// The board as a change finds it under the lock.
struct LockedBoard {
  enum class Found { kMissing, kEmpty, kLines };
  Found found = Found::kMissing;
  // Newest first. A missing or empty board reads as ten single blanks, one
  // cut short by hand is filled up with them, and lines past the tenth are
  // not read. The change leaves any number of lines: the first ten are
  // written, and single blanks fill the board up to ten again.
  std::vector<std::string> lines;
  // Cleared by a change that leaves the file as it is.
  bool write = true;
  // Who wrote each of `lines` as found (ZINDO.WHO beside the board), and
  // the authors of the lines a change puts on: after the change each line
  // keeps the author its text had.
  std::vector<LineAuthor> authors;
  std::vector<AuthoredLine> added;
  // Whether ZINDO.WHO is written with the board: when it is there already,
  // or the change asks for it.
  bool keep_authors = false;
};

// Changes the board found under the lock; a refusal (not empty) leaves the
// file as it is and becomes the result.
using BoardEdit = std::function<std::string(LockedBoard& board)>;
// Runs under the lock once the new board is in place, with its ten lines:
// whatever follows the board (its web page) then follows it in the order
// of the changes.
using BoardWritten = std::function<void(const std::vector<AuthoredLine>& lines)>;

// The change of the board at its real place `path`: the lock, then the
// leftovers of a change that was killed removed, the board read, `edit`,
// and the file replaced whole (its permission bits kept), then ZINDO.WHO
// where it is kept, then the lock let go and the directory flushed. Returns
// the failure, naming the file and the reason, or "" once the board is
// written.
// A side file that cannot be written is `authors_failure`: the board is
// written all the same.
std::string ChangeBoard(const std::string& path, const LockWait& wait, const BoardEdit& edit,
                        const BoardWritten& written = {}, std::string* authors_failure = nullptr,
                        LockQueue queue = LockQueue::kStraight);

// The file's bytes for the lines: each with CR LF.
std::string BoardContents(const std::vector<std::string>& lines);

// ZINDO.WHO beside the board's real place.
std::string AuthorsPathFor(const std::string& board);
// Who wrote each of `lines`, the board at `board` as read (no author for
// any where the side file is missing or unreadable).
std::vector<LineAuthor> ReadLineAuthors(const std::string& board,
                                        const std::vector<std::string>& lines);

}  // namespace board
