#include "board/board_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "door/link/door_start.h"
#include "door/output/art.h"
#include "door/output/text_output.h"
#include "door/platform/files.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/file_exists.h"
#include "door/session/text_lines.h"

namespace board {
namespace {

using door::DoorSession;

constexpr const char* kBoardName = "ZINDO.DAT";
// Beside the board, never renamed: a lock on the board itself would be lost
// the moment a save renames a new board over it.
constexpr const char* kLockName = "ZINDO.LCK";
constexpr const char* kTempPrefix = "ZINDO.DAT.new.";
// A board edited by hand to absurd length is shown this far and no further.
constexpr size_t kMaxShownLines = 10000;
constexpr size_t kMaxLineBytes = 4096;

// The board's real place. Nodes that each run in their own directory share
// one board through a symbolic link named ZINDO.DAT: the save must replace
// the file the link points to, in that file's directory, or the first save
// would turn the link into a private copy.
std::string BoardPath() {
  std::string board = door::platform::FindFile(kBoardName);
  char target[4096];
  ssize_t n = readlink(board.c_str(), target, sizeof target - 1);
  if (n <= 0) return board;
  target[n] = '\0';
  std::string path(target);
  if (path[0] != '/') {
    size_t slash = board.rfind('/');
    if (slash != std::string::npos) path = board.substr(0, slash + 1) + path;
  }
  return path;
}

// The directory part of a path, with its slash; empty for a bare name.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Holds the nodes' exclusive lock for as long as it lives.
class BoardLock {
 public:
  BoardLock() {
    std::string dir = DirectoryOf(BoardPath());
    std::string lock = dir.empty() ? door::platform::FindFile(kLockName) : dir + kLockName;
    fd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;  // a directory we cannot write: the save will say so
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~BoardLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

 private:
  int fd_ = -1;
};

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Only the lock holder writes temporary boards, so any found now were left
// by a node killed in the middle of a save.
void RemoveStaleTemporaries() {
  std::string where = DirectoryOf(BoardPath());
  DIR* dir = opendir(where.empty() ? "." : where.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, kTempPrefix, std::strlen(kTempPrefix)) == 0) {
      unlink((where + entry->d_name).c_str());
    }
  }
  closedir(dir);
}

// Replaces the board whole: a temporary file in the same directory, flushed
// to disk, renamed over the old board. Returns an error text, empty on success.
std::string ReplaceBoard(const std::string& contents) {
  std::string board = BoardPath();
  std::string dir_name = DirectoryOf(board);
  std::string temp = dir_name + kTempPrefix + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return temp + ": " + std::strerror(errno);
  struct stat old {};
  if (stat(board.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  bool ok = WriteAll(fd, contents) && fsync(fd) == 0;
  int saved_errno = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok || rename(temp.c_str(), board.c_str()) != 0) {
    if (ok) saved_errno = errno;
    unlink(temp.c_str());
    return board + ": " + std::strerror(saved_errno);
  }
  int dir = open(dir_name.empty() ? "." : dir_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

std::string BlankBoard() {
  std::string contents;
  for (int i = 0; i < kBoardLines; ++i) contents += " \r\n";
  return contents;
}

// Local only: the caller cannot help, but the sysop must know.
void ReportSaveFailure(const std::string& reason) {
  auto& screen = door::platform::Screen();
  screen.Write("Cannot write the board, " + reason);
  screen.NewLine();
}

void EnsureBoardFileLocked() {
  if (door::FileExists(kBoardName)) return;
  RemoveStaleTemporaries();
  // One try: a directory that cannot take the file would otherwise keep the
  // node creating it forever.
  std::string error = ReplaceBoard(BlankBoard());
  if (!error.empty()) ReportSaveFailure(error);
}

}  // namespace

void EnsureBoardFile() {
  BoardLock lock;
  EnsureBoardFileLocked();
}

void ShowBoard(const std::string& name) {
  // Read whole before anything is shown: another node may replace the file
  // meanwhile, and this caller sees one board, old or new.
  auto lines = door::ReadTextLines(door::platform::FindFile(name), kMaxShownLines, kMaxLineBytes);
  bool ansi = DoorSession.Luseransi == -1;
  door::ShowArt(ansi ? "TOP.ANS" : "TOP.ASC", 0);
  for (const std::string& line : lines) door::PrintLine(door::CenterText(line), 0, 1);
  door::ShowArt(ansi ? "BOT.ANS" : "BOT.ASC", 0);
}

void SaveBoard(const std::string& stored_line) {
  BoardLock lock;
  EnsureBoardFileLocked();
  RemoveStaleTemporaries();
  auto old = door::ReadTextLines(BoardPath(), kBoardLines, kMaxLineBytes);
  // A board cut short by hand gets single blanks for its missing lines, so
  // the file again holds ten.
  while (old.size() < kBoardLines) old.push_back(" ");
  std::string contents = stored_line + "\r\n";
  for (int i = 0; i < kBoardLines - 1; ++i) contents += old[static_cast<size_t>(i)] + "\r\n";
  std::string error = ReplaceBoard(contents);
  if (!error.empty()) ReportSaveFailure(error);
}

void ShowFirstBoard() {
  EnsureBoardFile();
  ShowBoard("ZINDO.DAT");
}

void ShowBoardAgain() {
  if (!door::FileExists("zindo.dat")) {
    door::PrintText("No data.");
    door::DoorShutdown();
  }
  ShowBoard("zindo.dat");
}

}  // namespace board
