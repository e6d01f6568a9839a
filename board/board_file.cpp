#include "board/board_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/link/debug_log.h"
#include "door/link/door_start.h"
#include "door/link/status_line.h"
#include "door/link/watch.h"
#include "door/output/art.h"
#include "door/output/text_output.h"
#include "door/platform/files.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/text_lines.h"

namespace board {
namespace {

using door::DoorSession;
namespace platform = door::platform;

constexpr const char* kBoardName = "ZINDO.DAT";
// Beside the board, never renamed: a lock on the board itself would be lost
// the moment a save renames a new board over it.
constexpr const char* kLockName = "ZINDO.LCK";
constexpr const char* kTempPrefix = "ZINDO.DAT.new.";
// A board edited by hand to absurd length is shown this far and no further.
constexpr size_t kMaxShownLines = 10000;
constexpr size_t kMaxLineBytes = 4096;

// A node holds the lock for the milliseconds a save takes; one held this
// long is held by something that is not a node, and the save gives up.
// ZINDO_LOCK_WAIT sets another bound, in seconds.
constexpr double kDefaultLockWait = 30.0;
constexpr double kLongestLockWait = 3600.0;
// Between two tries at the lock.
constexpr double kLockNap = 0.05;

// Light yellow, then grey again for whatever the board's art leaves as it is.
constexpr const char* kNotSaved =
    "\x03"
    "2Sorry, your one-liner could not be saved."
    "\x03"
    "0";
// Time for the caller to read it before the board's art clears the screen.
constexpr int16_t kReadingSeconds = 2;

double LockWaitSeconds() {
  const char* text = std::getenv("ZINDO_LOCK_WAIT");
  if (!text || !*text) return kDefaultLockWait;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (*end != '\0' || !(seconds >= 0.0) || seconds > kLongestLockWait) return kDefaultLockWait;
  return seconds;
}

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The board's real place. Nodes that each run in their own directory share
// one board through a symbolic link named ZINDO.DAT, perhaps through several:
// a save replaces the file at the end of the links, in that file's
// directory, and leaves every link as it is.
struct Place {
  std::string path;
  std::string error;
};

Place BoardPlace(const std::string& name) {
  Place place;
  place.error = platform::FollowLinks(platform::FindFile(name), place.path);
  return place;
}

bool HoldsLines(const std::string& path) {
  const platform::FileInfo info = platform::LookAt(path);
  return info.kind == platform::FileInfo::kRegular && info.size >= 1;
}

// Beside the board's real place, so every node that shares it meets there.
std::string LockPathFor(const std::string& board) {
  const std::string dir = platform::DirectoryOf(board);
  return dir.empty() ? platform::FindFile(kLockName) : dir + kLockName;
}

// Tries for the nodes' lock until it is had or the bound has passed, never
// blocking: the caller's hang-up, a signal and the time limit end the door
// here as anywhere else. Returns the failure, empty once the lock is held.
std::string TakeLock(platform::FileLock& lock) {
  const double bound = LockWaitSeconds();
  auto& clock = platform::Time();
  const double start = clock.SecondsSinceMidnight();
  for (;;) {
    switch (lock.TryLock()) {
      case platform::FileLock::Result::kTaken:
        return {};
      case platform::FileLock::Result::kFailed:
        return lock.error();
      case platform::FileLock::Result::kBusy:
        break;
    }
    if (door::CarrierCheck(DoorSession.TrapErrors) == 0) {
      return lock.path() + ": the caller left while the save waited for the lock";
    }
    door::TimeCheck();
    door::DrawStatusLine();
    const double waited = clock.SecondsSinceMidnight() - start;
    if (waited >= bound) {
      return lock.path() + ": still held by another process after " + SecondsText(bound) + " s";
    }
    const double nap = std::min(kLockNap, bound - waited);
    platform::Idle(nap);
    // Idle comes back at once while a key waits (kept for the next prompt):
    // the rest of the nap is slept, so the wait does not spin.
    const double slept = clock.SecondsSinceMidnight() - start - waited;
    if (slept < nap && !platform::HangupSignalled()) clock.Sleep(nap - slept);
  }
}

std::string BlankBoard() {
  std::string contents;
  for (int i = 0; i < kBoardLines; ++i) contents += " \r\n";
  return contents;
}

// Seen at once on the sysop's screen, kept on the status line until the
// door ends, and recorded in DEBUG.MUL: a lost line must not go unnoticed.
void ReportFailure(const std::string& reason) {
  auto& screen = platform::Screen();
  screen.Write("Cannot write the board, " + reason);
  screen.NewLine();
  door::SetStatusNotice("Board not saved: " + reason);
  door::DrawStatusLine();
  door::AppendDebugRecord("Cannot write the board, " + reason + "  ");
  platform::Present();
}

// Under the lock. Only the lock holder writes temporary boards, so any of
// ours found now were left by a node killed in the middle of a save.
void RemoveLeftovers(const std::string& board) {
  platform::RemoveOwnFiles(platform::DirectoryOf(board), kTempPrefix);
}

// Under the lock: a missing or empty board (behind a link too) is made ten
// blank lines where it lies. Anything but a plain file is left alone.
std::string FillBoardLocked(const std::string& board) {
  const platform::FileInfo info = platform::LookAt(board);
  if (info.kind == platform::FileInfo::kRegular && info.size >= 1) return {};
  if (!info.error.empty()) return info.error;
  RemoveLeftovers(board);
  return platform::ReplaceFile(board, BlankBoard(), kTempPrefix, true);
}

std::string SaveBoardLocked(const Place& place, const std::string& stored_line) {
  platform::FileLock lock(LockPathFor(place.path));
  if (std::string error = TakeLock(lock); !error.empty()) return error;
  RemoveLeftovers(place.path);
  const platform::FileInfo info = platform::LookAt(place.path);
  if (!info.error.empty()) return info.error;
  std::vector<std::string> old;
  if (info.kind == platform::FileInfo::kRegular && info.size >= 1) {
    // A board that is there but cannot be read is not written over: its
    // lines would be lost.
    std::string error;
    platform::FileHandle file =
        platform::OpenPlainFile(place.path, platform::OpenFor::kRead, false, 0, error);
    if (!file) return error;
    old = door::ReadTextLinesFrom(file.fd(), kBoardLines, kMaxLineBytes);
  }
  // A missing or empty board counts as ten blank lines, and one cut short by
  // hand gets single blanks for its missing lines, so the file again holds ten.
  while (old.size() < kBoardLines) old.push_back(" ");
  std::string contents = stored_line + "\r\n";
  for (int i = 0; i < kBoardLines - 1; ++i) contents += old[static_cast<size_t>(i)] + "\r\n";
  return platform::ReplaceFile(place.path, contents, kTempPrefix, true);
}

}  // namespace

void EnsureBoardFile() {
  // A board that is there needs no lock to be read: a save replaces it by
  // a rename, so a reader sees the old board or the new one.
  const Place place = BoardPlace(kBoardName);
  if (place.error.empty() && HoldsLines(place.path)) return;
  std::string error = place.error;
  if (error.empty()) {
    platform::FileLock lock(LockPathFor(place.path));
    error = TakeLock(lock);
    // One try: a directory that cannot take the file would otherwise keep
    // the node creating it forever.
    if (error.empty()) error = FillBoardLocked(place.path);
  }
  if (!error.empty()) ReportFailure(error);
}

void ShowBoard(const std::string& name) {
  // Read whole before anything is shown: another node may replace the file
  // meanwhile, and this caller sees one board, old or new. Only a plain
  // file is read; anything else shows as an empty board.
  std::vector<std::string> lines;
  const Place place = BoardPlace(name);
  std::string error;
  if (place.error.empty()) {
    platform::FileHandle file =
        platform::OpenPlainFile(place.path, platform::OpenFor::kRead, false, 0, error);
    if (file) lines = door::ReadTextLinesFrom(file.fd(), kMaxShownLines, kMaxLineBytes);
  }
  const bool ansi = DoorSession.Luseransi == -1;
  door::ShowArt(ansi ? "TOP.ANS" : "TOP.ASC", 0);
  for (const std::string& line : lines) door::PrintLine(door::CenterText(line), 0, 1);
  door::ShowArt(ansi ? "BOT.ANS" : "BOT.ASC", 0);
}

bool SaveBoard(const std::string& stored_line) {
  const Place place = BoardPlace(kBoardName);
  const std::string error = place.error.empty() ? SaveBoardLocked(place, stored_line) : place.error;
  if (error.empty()) return true;
  ReportFailure(error);
  door::PrintLine(kNotSaved, 0, 1);
  door::WaitSeconds(kReadingSeconds);
  return false;
}

void ShowFirstBoard() {
  EnsureBoardFile();
  ShowBoard("ZINDO.DAT");
}

void ShowBoardAgain() {
  // Looked at, never deleted: an empty board here (or the empty file behind
  // a link) waits for the next save to refill it under the lock.
  const Place place = BoardPlace("zindo.dat");
  if (!place.error.empty() || !HoldsLines(place.path)) {
    door::PrintText("No data.");
    door::DoorShutdown();
  }
  ShowBoard("zindo.dat");
}

}  // namespace board
