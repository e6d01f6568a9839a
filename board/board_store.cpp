#include "board/board_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>

#include "door/platform/clock.h"
#include "door/platform/files.h"
#include "door/session/text_lines.h"

namespace board {
namespace {

namespace platform = door::platform;

// Beside the board, never renamed: a lock on the board itself would be lost
// the moment a change renames a new board over it.
constexpr const char* kLockName = "ZINDO.LCK";
// Never renamed or removed either: the sweep below takes only temporary names.
constexpr const char* kLockQueueName = "ZINDO.LCQ";
// The sysop's turn: the tool's mark, which the node first in the queue
// looks for before it comes to the lock. Never renamed or removed either.
constexpr const char* kToolTurnName = "ZINDO.LCT";
constexpr const char* kTempPrefix = "ZINDO.DAT.new.";
constexpr const char* kAuthorsTempPrefix = "ZINDO.WHO.new.";
// A board edited by hand to absurd length is shown this far and no further.
constexpr size_t kMaxShownLines = 10000;
constexpr size_t kMaxLineBytes = 4096;

// A node holds the lock for the milliseconds a save takes; one held this
// long is held by something that is not a node, and the change gives up.
constexpr double kDefaultLockWait = 30.0;
constexpr double kLongestLockWait = 3600.0;

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Tries for the lock (or to pass it, with `attempt` FileLock::Pass) until
// it is had or `wait` gives up. Returns the failure, empty once the lock is
// held or passed; for a lock that only orders the waiters
// (`ordering_only`), empty too when its file cannot serve as one.
using Attempt = platform::FileLock::Result (platform::FileLock::*)();
std::string TakeLock(platform::FileLock& lock, const LockWait& wait, bool ordering_only = false,
                     Attempt attempt = &platform::FileLock::TryLock) {
  for (;;) {
    switch ((lock.*attempt)()) {
      case platform::FileLock::Result::kTaken:
        return {};
      case platform::FileLock::Result::kFailed:
        return ordering_only ? std::string() : lock.error();
      case platform::FileLock::Result::kBusy:
        break;
    }
    if (std::string error = wait(lock); !error.empty()) return error;
  }
}

// Under the lock. Only the lock holder writes temporary boards, so any of
// ours found now were left by a process killed in the middle of a change.
void RemoveLeftovers(const std::string& board) {
  platform::RemoveOwnFiles(platform::DirectoryOf(board),
                           {kTempPrefix, kAuthorsTempPrefix, kNetworkStateTempPrefix});
}

// The side file's records, read whole; none when it is missing or cannot
// be read (its lines then have no author, and a save writes it anew).
std::vector<AuthoredLine> ReadAuthorRecords(const std::string& board, bool& there) {
  const std::string path = AuthorsPathFor(board);
  there = platform::LookAt(path).kind != platform::FileInfo::kMissing;
  std::string error;
  platform::FileHandle file =
      platform::OpenPlainFile(path, platform::OpenFor::kRead, false, 0, error);
  if (!file) return {};
  return ReadAuthors(door::ReadTextLinesFrom(file.fd(), kMostRecords, kLongestRecord));
}

// Under the lock. A board that is there but cannot be read is not written
// over: its lines would be lost.
std::string ReadLocked(const std::string& path, LockedBoard& board) {
  const platform::FileInfo info = platform::LookAt(path);
  if (!info.error.empty()) return info.error;
  if (info.kind == platform::FileInfo::kRegular && info.size >= 1) {
    std::string error;
    platform::FileHandle file =
        platform::OpenPlainFile(path, platform::OpenFor::kRead, false, 0, error);
    if (!file) return error;
    board.lines = door::ReadTextLinesFrom(file.fd(), kBoardLines, kMaxLineBytes);
    board.found = LockedBoard::Found::kLines;
  } else if (info.kind == platform::FileInfo::kRegular) {
    board.found = LockedBoard::Found::kEmpty;
  }
  board.lines.resize(kBoardLines, " ");
  return {};
}

}  // namespace

BoardPlace FindBoard(const std::string& name) {
  BoardPlace place;
  place.error = platform::FollowLinks(platform::FindFile(name), place.path);
  return place;
}

bool HoldsLines(const std::string& path) {
  const platform::FileInfo info = platform::LookAt(path);
  return info.kind == platform::FileInfo::kRegular && info.size >= 1;
}

std::vector<std::string> ReadShownLines(const std::string& path, std::string& error) {
  platform::FileHandle file =
      platform::OpenPlainFile(path, platform::OpenFor::kRead, false, 0, error);
  if (!file) return {};
  return door::ReadTextLinesFrom(file.fd(), kMaxShownLines, kMaxLineBytes);
}

std::vector<std::string> ReadBoardLines(const std::string& path, std::string& error) {
  platform::FileHandle file =
      platform::OpenPlainFile(path, platform::OpenFor::kRead, false, 0, error);
  if (!file) return {};
  std::vector<std::string> lines = door::ReadTextLinesFrom(file.fd(), kBoardLines, kMaxLineBytes);
  lines.resize(kBoardLines, " ");
  return lines;
}

std::string PathBeside(const std::string& board, const std::string& name) {
  const std::string dir = platform::DirectoryOf(board);
  return dir.empty() ? platform::FindFile(name) : dir + name;
}

std::string AuthorsPathFor(const std::string& board) {
  return PathBeside(board, kAuthorsName);
}

std::vector<LineAuthor> ReadLineAuthors(const std::string& board,
                                        const std::vector<std::string>& lines) {
  bool there = false;
  return MatchAuthors(lines, ReadAuthorRecords(board, there));
}

std::string LockPathFor(const std::string& board) {
  return PathBeside(board, kLockName);
}

std::string LockQueuePathFor(const std::string& board) {
  return PathBeside(board, kLockQueueName);
}

double LockWaitSeconds() {
  const char* text = std::getenv("ZINDO_LOCK_WAIT");
  if (!text || !*text) return kDefaultLockWait;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (*end != '\0' || !(seconds >= 0.0) || seconds > kLongestLockWait) return kDefaultLockWait;
  return seconds;
}

std::string LockHeldTooLong(const std::string& lock_path, double bound) {
  return lock_path + ": still held by another process after " + SecondsText(bound) + " s";
}

double LockSlice(double draw) {
  if (!(draw >= 0.0) || draw >= 1.0) draw = 0.5;
  return kLockNap * (0.5 + draw);
}

double RandomLockSlice() {
  // Only spreads the waiters' tries: any draw will do should the source fail.
  try {
    std::random_device source;
    return LockSlice(std::uniform_real_distribution<double>(0.0, 1.0)(source));
  } catch (const std::exception&) {
    return LockSlice(0.5);
  }
}

LockWait PlainLockWait(double bound, LockSlices slices) {
  const double start = platform::MonotonicSeconds();
  return [start, bound, slices = std::move(slices)](platform::FileLock& lock) -> std::string {
    const double waited = platform::MonotonicSeconds() - start;
    if (waited >= bound) return LockHeldTooLong(lock.path(), bound);
    lock.WaitForTurn(std::min(slices(), bound - waited));
    return {};
  };
}

std::string ChangeBoard(const std::string& path, const LockWait& wait, const BoardEdit& edit,
                        const BoardWritten& written, std::string* authors_failure,
                        LockQueue queue) {
  // Made before the lock, so that they go after it on every way out.
  platform::FileLock queue_turn(LockQueuePathFor(path));
  platform::FileLock tool_turn(PathBeside(path, kToolTurnName), platform::FileLock::Kind::kShared);
  if (queue == LockQueue::kBehindNodes) {
    if (std::string error = TakeLock(queue_turn, wait, true); !error.empty()) return error;
    // First in the queue, and so the one node that may look here before a
    // tool's mark and come to the lock ahead of it; every node after looks
    // once this one is through, and waits while the mark is there.
    if (std::string error = TakeLock(tool_turn, wait, true, &platform::FileLock::Pass);
        !error.empty()) {
      return error;
    }
  } else {
    // Shared, so the mark is had at once (another tool's beside it too),
    // never behind a node that is looking.
    if (std::string error = TakeLock(tool_turn, wait, true); !error.empty()) return error;
  }
  platform::FileLock lock(LockPathFor(path));
  if (std::string error = TakeLock(lock, wait); !error.empty()) return error;
  // The lock is the tool's now: the next node may come up behind it.
  tool_turn.Release();
  RemoveLeftovers(path);
  LockedBoard board;
  if (std::string error = ReadLocked(path, board); !error.empty()) return error;
  board.authors = MatchAuthors(board.lines, ReadAuthorRecords(path, board.keep_authors));
  // Who wrote what, by text: the change moves and drops lines as it likes.
  std::vector<AuthoredLine> records;
  for (size_t i = 0; i < board.lines.size(); ++i)
    records.push_back({board.lines[i], board.authors[i]});
  if (std::string refusal = edit(board); !refusal.empty()) return refusal;
  if (!board.write) return {};
  board.lines.resize(kBoardLines, " ");
  records.insert(records.begin(), board.added.begin(), board.added.end());
  const std::vector<LineAuthor> authors = MatchAuthors(board.lines, records);
  std::vector<AuthoredLine> now;
  for (size_t i = 0; i < board.lines.size(); ++i) now.push_back({board.lines[i], authors[i]});
  // The directories are flushed once the lock is let go: the next node
  // reads the new board at once, and the flush of one save runs beside the
  // next one's.
  platform::FileHandle board_directory;
  if (std::string error = platform::ReplaceFile(path, BoardContents(board.lines), kTempPrefix, true,
                                                &board_directory);
      !error.empty()) {
    return error;
  }
  platform::FileHandle authors_directory;
  if (board.keep_authors) {
    // The board is written: a side file that cannot follow loses who wrote
    // the lines, never a line, and the caller hears of it apart.
    std::string error = platform::ReplaceFile(AuthorsPathFor(path), AuthorsContents(now),
                                              kAuthorsTempPrefix, true, &authors_directory);
    if (authors_failure) *authors_failure = std::move(error);
  }
  if (written) written(now);
  lock.Release();
  // Only now may the next node come to the lock: the tool waiting there
  // meanwhile (its mark seen by that node) is let in first.
  queue_turn.Release();
  platform::FlushDirectory(board_directory);
  platform::FlushDirectory(authors_directory);
  return {};
}

std::string BoardContents(const std::vector<std::string>& lines) {
  std::string contents;
  for (const std::string& line : lines) contents += line + "\r\n";
  return contents;
}

}  // namespace board
