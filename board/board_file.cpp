#include "board/board_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/board_display.h"
#include "board/board_network.h"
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
void PublishPage(const std::vector<AuthoredLine>& lines, const BoardSettings& settings) {
  const std::string error = PublishBoardPage(ShownTexts(lines, settings.authors));
  if (!error.empty()) door::AppendDebugRecord("Cannot write the board's page, " + error + "  ");
}

// Nothing there, or an empty file: what a save finds as ten blank lines.
bool ShowsAsBlankBoard(const std::string& path) {
  const platform::FileInfo info = platform::LookAt(path);
  return info.kind == platform::FileInfo::kMissing ||
         (info.kind == platform::FileInfo::kRegular && info.size == 0);
}

// The top art, the lines as the board shows them (each with its author
// where the board shows authors), the bottom art.
void ShowLines(const std::vector<std::string>& lines, const std::vector<LineAuthor>& authors) {
  const bool ansi = DoorSession.Luseransi == -1;
  door::ShowArt(ansi ? "TOP.ANS" : "TOP.ASC", 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    ShowBoardLine(door::Sinks::Door(), i < authors.size() ? WithAuthor(line, authors[i]) : line);
    // As after each line of a dialogue.
    door::TimeCheck();
    door::DrawStatusLine();
  }
  door::ShowArt(ansi ? "BOT.ANS" : "BOT.ASC", 0);
}

// Who wrote the lines, when the board shows it.
std::vector<LineAuthor> AuthorsToShow(const BoardSettings& settings, const std::string& board,
                                      const std::vector<std::string>& lines) {
  if (!settings.authors) return {};
  return ReadLineAuthors(board, lines);
}

// A fault of the network's part is the sysop's to mend; the caller's board
// goes on as it is.
void ReportNetworkFailure(const std::string& what) {
  auto& screen = platform::Screen();
  screen.Write(what);
  screen.NewLine();
  door::AppendDebugRecord(what + "  ");
  platform::Present();
}

// One try at the lock, never a wait: the caller would see nothing
// meanwhile. `busy` says whether another node held it.
LockWait TryOnce(bool& busy) {
  return [&busy](platform::FileLock& lock) {
    busy = true;
    return lock.path() + ": held by another process";
  };
}

// The board at `name` read whole before anything is shown; anything but a
// plain file shows as an empty board, or as ten blank lines when
// `blank_when_empty`.
void ShowBoardOrBlank(const std::string& name, const BoardSettings& settings,
                      bool blank_when_empty) {
  std::vector<std::string> lines;
  const BoardPlace place = FindBoard(name);
  if (place.error.empty()) {
    std::string error;
    lines = ReadShownLines(place.path, error);
  }
  if (lines.empty() && blank_when_empty) lines.assign(kBoardLines, " ");
  ShowLines(lines, AuthorsToShow(settings, place.path, lines));
}

}  // namespace

LockWait DoorLockWait(LockSlices slices) {
  const double bound = LockWaitSeconds();
  auto& clock = platform::Time();
  const double start = clock.SecondsSinceMidnight();
  return
      [bound, start, &clock, slices = std::move(slices)](platform::FileLock& lock) -> std::string {
        if (door::CarrierCheck(DoorSession.TrapErrors) == 0) {
          return lock.path() + ": the caller left while the save waited for the lock";
        }
        door::TimeCheck();
        door::DrawStatusLine();
        const double waited = clock.SecondsSinceMidnight() - start;
        if (waited >= bound) return LockHeldTooLong(lock.path(), bound);
        const double slice = std::min(slices(), bound - waited);
        platform::Idle(slice, lock.QueueFd());
        if (lock.TurnCame()) return {};
        // Idle comes back early while a key waits (kept for the next prompt) or
        // a device must be looked at: the rest of the slice is spent on the
        // queue alone, so the wait neither spins nor sleeps through its turn.
        const double slept = clock.SecondsSinceMidnight() - start - waited;
        if (slept < slice && !platform::HangupSignalled()) lock.WaitForTurn(slice - slept);
        return {};
      };
}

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
    error = ChangeBoard(place.path, TryOnce(lock_busy), [](LockedBoard& board) {
      board.write = board.found != LockedBoard::Found::kLines;
      return std::string();
    });
  }
  if (lock_busy) return !ShowsAsBlankBoard(place.path);
  if (!error.empty()) ReportFailure(error);
  return true;
}

void ShowBoard(const std::string& name, const BoardSettings& settings) {
  ShowBoardOrBlank(name, settings, false);
}

bool SaveBoard(const std::string& stored_line, const BoardSettings& settings) {
  const BoardPlace place = FindBoard(kBoardName);
  std::string error = place.error;
  std::string authors_error;
  std::string network_error;
  const int64_t now = platform::Time().UnixSeconds();
  // Who wrote the line is kept once the board has settings (or the side
  // file is there already); our own callers' lines carry our BBS's name.
  const LineAuthor by{DoorSession.UserName.Trimmed(), settings.network ? settings.net.system : "",
                      UtcText(now), ""};
  if (error.empty()) {
    // The new line on top; the oldest drops off the end.
    error = ChangeBoard(
        place.path, DoorLockWait(),
        [&](LockedBoard& board) {
          board.lines.insert(board.lines.begin(), stored_line);
          board.added.push_back({stored_line, by});
          board.keep_authors = board.keep_authors || !settings.file.empty();
          return std::string();
        },
        [&](const std::vector<AuthoredLine>& lines) {
          PublishPage(lines, settings);
          // Under the lock still, so the MSGID serials of every node on the
          // board go up one by one.
          if (!settings.network) return;
          NetworkState state = ReadNetworkState(place.path, settings.net.echo);
          std::string packet;
          network_error = PostOut(settings.net, stored_line, by.author, now, state, packet);
          if (network_error.empty()) network_error = WriteNetworkState(place.path, state);
        },
        &authors_error, LockQueue::kBehindNodes);
  }
  if (!authors_error.empty()) {
    ReportNetworkFailure("Cannot keep who wrote the board's lines, " + authors_error);
  }
  if (!network_error.empty()) {
    ReportNetworkFailure("Cannot send the one-liner to the network, " + network_error);
  }
  if (error.empty()) return true;
  ReportFailure(error);
  door::PrintLine(kNotSaved, 0, 1);
  door::WaitSeconds(kReadingSeconds);
  return false;
}

void TakeInNetwork(const BoardSettings& settings) {
  if (!settings.network) return;
  const BoardPlace place = FindBoard(kBoardName);
  if (!place.error.empty()) return;  // the first display says why
  bool busy = false;
  const NetworkImport done = ImportPosts(
      place.path, settings.net, TryOnce(busy),
      [&settings](const std::vector<AuthoredLine>& lines) { PublishPage(lines, settings); });
  // Another node holds the lock: it is saving, and the next caller takes in
  // what came meanwhile.
  if (busy) return;
  if (!done.error.empty()) {
    ReportNetworkFailure("Cannot take in the network's one-liners, " + done.error);
  }
  if (!done.intake.error.empty()) {
    ReportNetworkFailure("Cannot read the echo " + settings.net.echo + ", " + done.intake.error);
  }
  if (!done.state_error.empty()) {
    ReportNetworkFailure("Cannot keep the board's place on the echo, " + done.state_error);
  }
  if (!done.authors_error.empty()) {
    ReportNetworkFailure("Cannot keep who wrote the board's lines, " + done.authors_error);
  }
}

void ShowFirstBoard(const BoardSettings& settings) {
  // A board left to the next save shows as it will be made, unless the node
  // that held the lock has made it meanwhile.
  ShowBoardOrBlank("ZINDO.DAT", settings, !EnsureBoardFile());
}

void ShowBoardAgain(const BoardSettings& settings) {
  // Looked at, never deleted: an empty board here (or the empty file behind
  // a link) waits for the next save to refill it under the lock.
  const BoardPlace place = FindBoard("zindo.dat");
  if (!place.error.empty() || !HoldsLines(place.path)) {
    door::PrintText("No data.");
    door::DoorShutdown();
  }
  ShowBoard("zindo.dat", settings);
}

}  // namespace board
