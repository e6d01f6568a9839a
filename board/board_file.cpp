#include "board/board_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/board_page.h"
#include "board/line_rules.h"
#include "door/link/carrier_watch.h"
#include "door/link/status_line.h"
#include "door/link/timed_wait.h"
#include "door/output/art.h"
#include "door/output/print_line.h"
#include "door/output/text_output.h"
#include "door/output/time_watch.h"
#include "door/platform/files.h"
#include "door/platform/machine.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"

namespace board {
namespace {

using door::DoorSession;
namespace platform = door::platform;

// Light yellow, then grey again for whatever the board's art leaves as it is.
constexpr const char* kNotSaved =
    "\x03"
    "2Sorry, your one-liner could not be saved."
    "\x03"
    "0";
// Time for the caller to read it before the board's art clears the screen.
constexpr int16_t kReadingSeconds = 2;

// The door's wait for the nodes' lock, never blocking: the caller's
// hang-up, a signal and the time limit end the door here as anywhere else,
// and the sysop's status line goes on. ZINDO_LOCK_WAIT bounds it.
LockWait DoorLockWait() {
  const double bound = LockWaitSeconds();
  auto& clock = platform::Time();
  const double start = clock.SecondsSinceMidnight();
  return [bound, start, &clock](const std::string& lock_path) -> std::string {
    if (door::CarrierCheck(DoorSession.TrapErrors) == 0) {
      return lock_path + ": the caller left while the save waited for the lock";
    }
    door::TimeCheck();
    door::DrawStatusLine();
    const double waited = clock.SecondsSinceMidnight() - start;
    if (waited >= bound) return LockHeldTooLong(lock_path, bound);
    const double nap = std::min(kLockNap, bound - waited);
    platform::Idle(nap);
    // Idle comes back at once while a key waits (kept for the next prompt):
    // the rest of the nap is slept, so the wait does not spin.
    const double slept = clock.SecondsSinceMidnight() - start - waited;
    if (slept < nap && !platform::HangupSignalled()) clock.Sleep(nap - slept);
    return {};
  };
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

// The web page ZINDO_HTML names follows each saved board. It never holds up
// the caller: no lock of its own (the board's is held), no wait, nothing but
// a plain file written; a page that cannot be written is a DEBUG.MUL record
// and nothing more. It shows the lines alone: a save's work stays that of
// ten lines whatever the art, and a sysop who wants the art around them has
// zindo-board html --art.
void PublishPage(const std::vector<AuthoredLine>& lines) {
  const std::string error = PublishBoardPage(TextsOf(lines));
  if (!error.empty()) door::AppendDebugRecord("Cannot write the board's page, " + error + "  ");
}

// Nothing there, or an empty file: what a save finds as ten blank lines.
bool ShowsAsBlankBoard(const std::string& path) {
  const platform::FileInfo info = platform::LookAt(path);
  return info.kind == platform::FileInfo::kMissing ||
         (info.kind == platform::FileInfo::kRegular && info.size == 0);
}

// The top art, the lines as the board shows them, the bottom art.
void ShowLines(const std::vector<std::string>& lines) {
  const bool ansi = DoorSession.Luseransi == -1;
  door::ShowArt(ansi ? "TOP.ANS" : "TOP.ASC", 0);
  for (const std::string& line : lines) door::PrintLine(ShownBoardLine(line), 0, 1);
  door::ShowArt(ansi ? "BOT.ANS" : "BOT.ASC", 0);
}

}  // namespace

bool EnsureBoardFile() {
  // A board that is there needs no lock to be read: a save replaces it by
  // a rename, so a reader sees the old board or the new one.
  const BoardPlace place = FindBoard(kBoardName);
  if (place.error.empty() && HoldsLines(place.path)) return true;
  std::string error = place.error;
  bool lock_busy = false;
  if (error.empty()) {
    // One try: a directory that cannot take the file would otherwise keep
    // the node creating it forever. A missing or empty board (behind a link
    // too) is made ten blank lines where it lies. Another node holding the
    // lock is not waited for: the caller would see nothing meanwhile, and
    // the first save that gets the lock makes the board all the same.
    error = ChangeBoard(
        place.path,
        [&lock_busy](const std::string& lock_path) {
          lock_busy = true;
          return lock_path + ": held by another process";
        },
        [](LockedBoard& board) {
          board.write = board.found != LockedBoard::Found::kLines;
          return std::string();
        });
  }
  if (lock_busy) return !ShowsAsBlankBoard(place.path);
  if (!error.empty()) ReportFailure(error);
  return true;
}

void ShowBoard(const std::string& name) {
  // Read whole before anything is shown; anything but a plain file shows
  // as an empty board.
  std::vector<std::string> lines;
  const BoardPlace place = FindBoard(name);
  if (place.error.empty()) {
    std::string error;
    lines = ReadShownLines(place.path, error);
  }
  ShowLines(lines);
}

bool SaveBoard(const std::string& stored_line) {
  const BoardPlace place = FindBoard(kBoardName);
  std::string error = place.error;
  if (error.empty()) {
    // The new line on top; the oldest drops off the end.
    error = ChangeBoard(
        place.path, DoorLockWait(),
        [&stored_line](LockedBoard& board) {
          board.lines.insert(board.lines.begin(), stored_line);
          return std::string();
        },
        PublishPage);
  }
  if (error.empty()) return true;
  ReportFailure(error);
  door::PrintLine(kNotSaved, 0, 1);
  door::WaitSeconds(kReadingSeconds);
  return false;
}

void ShowFirstBoard() {
  if (EnsureBoardFile()) {
    ShowBoard("ZINDO.DAT");
    return;
  }
  // Left to the next save: shown as it will be made, unless the node that
  // held the lock has made it meanwhile.
  const BoardPlace place = FindBoard("ZINDO.DAT");
  std::string error;
  std::vector<std::string> lines = ReadShownLines(place.path, error);
  if (lines.empty()) lines.assign(kBoardLines, " ");
  ShowLines(lines);
}

void ShowBoardAgain() {
  // Looked at, never deleted: an empty board here (or the empty file behind
  // a link) waits for the next save to refill it under the lock.
  const BoardPlace place = FindBoard("zindo.dat");
  if (!place.error.empty() || !HoldsLines(place.path)) {
    door::PrintText("No data.");
    door::DoorShutdown();
  }
  ShowBoard("zindo.dat");
}

}  // namespace board
