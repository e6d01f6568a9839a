// Files on the machine under the door, handled with the care that files
// several nodes (and perhaps several users) share in one directory need:
// opening only plain files, appending a record, a lock between nodes,
// replacing a file whole, following a chain of links, clearing a
// directory of the door's own leftovers. The names they are given are
// found without regard to case by file_names.h. It knows nothing of
// sessions or callers; every failure comes back as a text naming the file
// and the reason. Some 500 lines with its source: replacing a
// file is one story of steps (make, write, flush, look again, rename, look
// again), each with the race it closes, on the same checks the rest uses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "door/platform/file_names.h"

namespace door::platform {

// What lies at a path, a link at its end not followed.
struct FileInfo {
  enum Kind { kMissing, kRegular, kLink, kOther, kUnknown } kind = kMissing;
  int64_t size = 0;
  std::string error;  // for kUnknown: why the path could not be looked at
};
FileInfo LookAt(const std::string& path);

// The failure this file's functions give for a name with nothing at it,
// for a caller that found the file missing itself.
std::string MissingFailure(const std::string& path);

// Follows the links at the end of `path`, hop by hop (a relative hop counts
// from the directory of the link that holds it), to the name that is not a
// link: a file, something else, or nothing. Returns the failure, empty on
// success; a chain longer than kMaxLinkHops (a loop) is one. Sixteen is
// more than any setup of shared boards needs, and ends a loop at once.
// Each link on the way, at a hop's end or a directory on its path, is
// followed only when its owner is this process's user, root or the owner
// of the directory it stands in; any other is refused, naming the link,
// its owner and why: another user who may write a shared directory cannot
// aim what the door reads and writes there.
inline constexpr int kMaxLinkHops = 16;
std::string FollowLinks(const std::string& path, std::string& resolved);

// An open descriptor, closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

// Opens a plain file and nothing else: a link at the name is not followed
// (unless `links` says so: the art and texts a sysop shares between nodes
// through links are read where they lead, the links passing FollowLinks'
// rule), and a FIFO, a device or a
// directory is refused without waiting on it and, where it can be told
// beforehand, without opening it. `create` makes a missing file (with
// `create_mode`, less the umask). On failure the handle is empty and
// `error` says why.
enum class OpenFor { kRead, kAppend };
enum class LinkAtName { kRefused, kFollowed };
FileHandle OpenPlainFile(const std::string& path, OpenFor purpose, bool create,
                         unsigned create_mode, std::string& error,
                         LinkAtName links = LinkAtName::kRefused);

// Appends `record` to a plain file in one write, so records of several
// processes never mix within a line; the file is made (0666 less the umask)
// when missing. Returns the failure, empty on success.
std::string AppendRecord(const std::string& path, std::string_view record);

// A lock between processes, held on a plain file that is never renamed or
// removed. The file is opened read-only (a lock needs no more, so nodes of
// other users in the group can take it too) and made 0660, less the umask,
// when missing. Closing releases the lock.
// kExclusive: one holder at a time. kShared: a mark that any number of
// processes may hold at once and that others can look for without taking
// anything (Pass); nothing here takes it exclusively, so a try never waits
// for another holder. (A record lock on the open file, apart from the
// exclusive kind's: the two never meet on one file.)
class FileLock {
 public:
  enum class Result { kTaken, kBusy, kFailed };
  enum class Kind { kExclusive, kShared };

  explicit FileLock(std::string path, Kind kind = Kind::kExclusive)
      : path_(std::move(path)), kind_(kind) {}
  // One try, never waiting: kBusy while another process holds the lock (or
  // the file was replaced under the try), kFailed with error() when the file
  // cannot serve as a lock at all.
  Result TryLock();
  // Passes a kShared lock by without taking it: kTaken when no other
  // process holds it (as though taken and let go at once), kBusy while one
  // does (or the file was replaced under the look), kFailed as TryLock.
  // Passing takes no place in any queue: a waiter looks again after its
  // own sleeps, and a holder's next try never finds the passer in its way.
  Result Pass();

  // After a busy try, a place in the kernel's queue for the lock: a thread
  // of its own, every signal held off, blocks on the file, so the waiters
  // for one lock are let in one at a time, much in the order they came (the
  // kernel's queue), and each release wakes only the next. Gives a descriptor that becomes readable
  // once the turn came, for the waiter to sleep on where it sleeps anyway
  // (a hang-up or a signal still ends its wait); the next TryLock then
  // takes the lock. -1 when no place can be had (no file open yet, no
  // thread, a kShared lock): the waiter's own sleeps between tries stand. A blocked thread
  // cannot be called back: one whose waiter gave up waits on for its turn
  // and then lets go at once.
  int QueueFd();
  // Whether the turn came since the last look (taking the descriptor's
  // word); the next QueueFd then takes a new place.
  bool TurnCame();
  // For a program that waits on nothing else: sleeps until the turn came or
  // `seconds` have passed, ended early by a signal as process.h's sleep is.
  // Gives whether the turn came.
  bool WaitForTurn(double seconds);

  // Lets go at once (closing the file), as the lock's end does.
  void Release();
  bool Held() const { return held_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  // The file open, and the same file as the name now gives; false with
  // error() when it cannot serve.
  bool Open();
  // Whether the open file is still the one the name gives.
  bool StillNamed();

  std::string path_;
  Kind kind_;
  FileHandle file_;
  FileHandle turn_;  // readable once the queue's thread is through
  bool held_ = false;
  std::string error_;
};

// Replaces the file at `path` whole, so a reader sees the old contents or
// the new ones and a process killed halfway leaves the old: the contents go
// to a new file of our own, created exclusively under an unpredictable name
// that starts with `temp_prefix` in the same directory, flushed to disk and
// renamed over `path`, then the directory is flushed. Only a plain file (or
// nothing) at `path` is ever replaced. With `keep_mode`, the new file takes
// the old one's permission bits, and its owner and group as far as this
// process may give them; otherwise (and for a new file) 0666 less the
// umask. Returns the failure, empty on success. With `flush_later`, the
// directory is handed over there instead of flushed, for FlushDirectory once
// the caller has let go of what it holds: the new file is whole on disk and
// in place, and only its name's outlasting a crash waits on that flush.
std::string ReplaceFile(const std::string& path, std::string_view contents,
                        const std::string& temp_prefix, bool keep_mode,
                        FileHandle* flush_later = nullptr);
// Flushes a directory that ReplaceFile handed over (none: nothing to do).
void FlushDirectory(const FileHandle& directory);

// Puts a new file at `path` whole, as ReplaceFile does (a file of our own
// made exclusively beside it, written and flushed first), but never over
// anything: kTaken when the name is taken, before or in the same instant
// by another process, and the file is not made. kFailed with `error` on
// any other failure. For files another program picks up by name, such as
// a tosser's packets.
enum class NewFile { kMade, kTaken, kFailed };
NewFile MakeNewFile(const std::string& path, std::string_view contents,
                    const std::string& temp_prefix, std::string& error);

// Removes, from `directory` ("" for the current one), the plain files whose
// names start with `prefix` and that belong to this process's user. Links,
// FIFOs and other users' files are left alone. Returns how many went.
int RemoveOwnFiles(const std::string& directory, const std::string& prefix);
// The same for names that start with any of `prefixes`, in one look at the
// directory.
int RemoveOwnFiles(const std::string& directory, std::initializer_list<std::string_view> prefixes);

}  // namespace door::platform
