#include "door/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "door/platform/clock.h"
#include "door/platform/global_reset.h"
#include "door/platform/process.h"
#include "door/platform/write_all.h"

namespace door::platform {
namespace {

std::string Failure(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// What a name that is not a plain file is, for the sysop who has to mend it.
std::string NotPlain(const std::string& path, mode_t mode) {
  const char* what = S_ISLNK(mode)    ? "a link"
                     : S_ISDIR(mode)  ? "a directory"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "not a file";
  return path + ": not a regular file (" + what + ")";
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Only makes the names that a failed random source gives differ.
unsigned random_name_counter = 0;
const GlobalKept random_name_kept("the counter of fallback temporary names", random_name_counter);

// Letters and digits from the kernel's random source: a name that another
// user of the directory cannot guess ahead of the door. Should the source
// fail, the name is merely unusual; the exclusive create keeps it safe.
std::string RandomName(size_t length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[32] = {};
  if (length > sizeof bytes) length = sizeof bytes;
  ssize_t got;
  do {
    got = getrandom(bytes, length, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(length)) {
    unsigned long mix = static_cast<unsigned long>(MonotonicSeconds() * 1e9) ^
                        (static_cast<unsigned long>(getpid()) << 20) ^ ++random_name_counter;
    for (size_t i = 0; i < length; ++i) {
      mix = mix * 6364136223846793005UL + 1442695040888963407UL;
      bytes[i] = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string name(length, 'x');
  for (size_t i = 0; i < length; ++i) name[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
  return name;
}

// Random characters after the prefix: 62^12 names, so a guess is hopeless.
constexpr size_t kTempNameLength = 12;
// Tries at a free temporary name; only names someone else planted collide.
constexpr int kTempNameTries = 100;
// Times a replacement is made again when another process swapped the new
// file's name for its own between the write and the rename.
constexpr int kReplaceAttempts = 3;

// A link is followed only when nobody but this process's user, root or the
// owner of the directory it stands in can have made it: the kernel's rule
// for sticky directories, kept here in every directory, since nodes of
// several users share group-writable ones and a link one of them made
// there must not aim another node's writes (or reads) at its user's files.
// Returns the refusal, empty when the link may be followed.
std::string LinkRefusal(const std::string& link, const struct stat& st) {
  const uid_t me = geteuid();
  if (st.st_uid == me || st.st_uid == 0) return {};
  std::string holder_name = DirectoryOf(link);
  if (holder_name.empty()) holder_name = ".";
  struct stat holder {};
  if (stat(holder_name.c_str(), &holder) != 0) return Failure(holder_name, errno);
  if (st.st_uid == holder.st_uid) return {};
  return link + ": a link owned by uid " + std::to_string(st.st_uid) +
         ", who is neither this process's user (uid " + std::to_string(me) +
         "), root nor the directory's owner (uid " + std::to_string(holder.st_uid) +
         "): not followed";
}

// The same rule for each directory on the way to `path` that is a link.
// One that cannot be looked at is left to the open that follows, which
// fails on it and says why.
std::string LinksOnTheWay(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  size_t start = 0;
  for (size_t slash; (slash = dir.find('/', start)) != std::string::npos; start = slash + 1) {
    const std::string_view component(dir.data() + start, slash - start);
    if (component.empty() || component == "." || component == "..") continue;
    const std::string prefix = dir.substr(0, slash);
    struct stat st {};
    if (lstat(prefix.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    if (std::string refusal = LinkRefusal(prefix, st); !refusal.empty()) return refusal;
  }
  return {};
}

// A new file of our own in the directory `dir`, created exclusively under
// an unpredictable name that starts with `prefix`, never through a link:
// whatever someone has put at a name, the door writes only into a file it
// has just made itself. Empty, with errno set, when none can be made.
FileHandle MakeTemporary(int dir, const std::string& prefix, std::string& name) {
  for (int tries = 0; tries < kTempNameTries; ++tries) {
    name = prefix + RandomName(kTempNameLength);
    int fd;
    do {
      fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return FileHandle(fd);
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// The directory that holds `path` opened, and the name in it; empty on
// failure, the reason in `error`.
FileHandle OpenHolder(const std::string& path, std::string& name, std::string& error) {
  const std::string dir_name = DirectoryOf(path);
  name = path.substr(dir_name.size());
  if (name.empty() || name == "." || name == "..") {
    error = Failure(path, EISDIR);
    return {};
  }
  FileHandle dir(OpenRetrying(dir_name.empty() ? "." : dir_name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!dir) error = Failure(dir_name.empty() ? "." : dir_name, errno);
  return dir;
}

}  // namespace

FileInfo LookAt(const std::string& path) {
  FileInfo info;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      info.kind = FileInfo::kUnknown;
      info.error = Failure(path, errno);
    }
    return info;
  }
  info.kind = S_ISREG(st.st_mode)   ? FileInfo::kRegular
              : S_ISLNK(st.st_mode) ? FileInfo::kLink
                                    : FileInfo::kOther;
  info.size = static_cast<int64_t>(st.st_size);
  if (info.kind == FileInfo::kOther) info.error = NotPlain(path, st.st_mode);
  return info;
}

std::string MissingFailure(const std::string& path) {
  return Failure(path, ENOENT);
}

std::string FollowLinks(const std::string& path, std::string& resolved) {
  std::string current = path;
  for (int hop = 0;; ++hop) {
    if (std::string refusal = LinksOnTheWay(current); !refusal.empty()) return refusal;
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return Failure(current, errno);
      resolved = current;  // a link to a name not yet made: that is the place
      return {};
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = current;
      return {};
    }
    if (hop == kMaxLinkHops) {
      return path + ": more than " + std::to_string(kMaxLinkHops) + " links to follow";
    }
    if (std::string refusal = LinkRefusal(current, st); !refusal.empty()) return refusal;
    char target[4096];
    const ssize_t n = readlink(current.c_str(), target, sizeof target);
    if (n < 0) return Failure(current, errno);
    if (n == 0 || static_cast<size_t>(n) == sizeof target) return Failure(current, ENAMETOOLONG);
    std::string next(target, static_cast<size_t>(n));
    // A relative hop counts from the directory that holds the link.
    current = next[0] == '/' ? next : DirectoryOf(current) + next;
  }
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int FileHandle::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

FileHandle OpenPlainFile(const std::string& path, OpenFor purpose, bool create,
                         unsigned create_mode, std::string& error, LinkAtName links) {
  // Links are followed here, each by the rule above, and the name they end
  // at is opened as a name that must not be a link: one put there meanwhile
  // is refused, not followed unchecked. Failures name the file as given.
  std::string target = path;
  if (links == LinkAtName::kFollowed) {
    if (std::string refusal = FollowLinks(path, target); !refusal.empty()) {
      error = refusal;
      return {};
    }
  }
  // Looked at first, so a device is never even opened (opening some has
  // effects of its own); checked again on the descriptor, since the name
  // may change in between.
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error = NotPlain(path, st.st_mode);
      return {};
    }
  } else if (errno != ENOENT || !create) {
    error = Failure(path, errno);
    return {};
  }
  // O_NONBLOCK: a FIFO swapped in meanwhile fails or opens at once instead
  // of holding the door until someone opens its other end.
  int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  flags |= purpose == OpenFor::kRead ? O_RDONLY : (O_WRONLY | O_APPEND);
  if (create) flags |= O_CREAT;
  FileHandle file(OpenRetrying(target.c_str(), flags, static_cast<mode_t>(create_mode)));
  if (!file) {
    const int saved = errno;
    if ((saved == ELOOP || saved == ENXIO) && lstat(target.c_str(), &st) == 0) {
      error = NotPlain(path, st.st_mode);
    } else {
      error = Failure(path, saved);
    }
    return {};
  }
  if (fstat(file.fd(), &st) != 0) {
    error = Failure(path, errno);
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    error = NotPlain(path, st.st_mode);
    return {};
  }
  return file;
}

std::string AppendRecord(const std::string& path, std::string_view record) {
  std::string error;
  FileHandle file = OpenPlainFile(path, OpenFor::kAppend, true, 0666, error);
  if (!file) return error;
  // One write is the rule; a second is made only when a full disk or a size
  // limit cut the first short, to learn why.
  errno = 0;
  if (!WriteAll(file.fd(), record)) return Failure(path, errno != 0 ? errno : EIO);
  return {};
}

bool FileLock::StillNamed() {
  struct stat mine {};
  struct stat named {};
  return fstat(file_.fd(), &mine) == 0 && lstat(path_.c_str(), &named) == 0 &&
         SameFile(mine, named);
}

bool FileLock::Open() {
  // A lock on a file that has since been removed or replaced guards
  // nothing: the others lock whatever now bears the name.
  if (file_ && !StillNamed()) Release();
  if (!file_) file_ = OpenPlainFile(path_, OpenFor::kRead, true, 0660, error_);
  return static_cast<bool>(file_);
}

namespace {

// The whole file, however long it grows. A read lock needs only the
// read-only descriptor the file is opened with.
struct flock WholeFile(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  return range;
}

}  // namespace

FileLock::Result FileLock::TryLock() {
  if (held_) return Result::kTaken;
  if (!Open()) return Result::kFailed;
  struct flock range = WholeFile(F_RDLCK);
  const bool shared = kind_ == Kind::kShared;
  if ((shared ? fcntl(file_.fd(), F_OFD_SETLK, &range) : flock(file_.fd(), LOCK_EX | LOCK_NB)) !=
      0) {
    // A record lock refused says so either way.
    if (errno == EWOULDBLOCK || errno == EINTR || (shared && errno == EACCES)) {
      return Result::kBusy;
    }
    error_ = Failure(path_, errno);
    return Result::kFailed;
  }
  // Looked at again once taken: the name may have gone to another file
  // meanwhile.
  if (!StillNamed()) {
    Release();
    return Result::kBusy;
  }
  held_ = true;
  turn_ = FileHandle();
  return Result::kTaken;
}

FileLock::Result FileLock::Pass() {
  if (!Open()) return Result::kFailed;
  // Would a write lock be refused? Only by another's mark: this open file's
  // own never counts.
  struct flock range = WholeFile(F_WRLCK);
  if (fcntl(file_.fd(), F_OFD_GETLK, &range) != 0) {
    error_ = Failure(path_, errno);
    return Result::kFailed;
  }
  if (range.l_type != F_UNLCK) return Result::kBusy;
  // A file put in its place meanwhile may be marked: looked at again.
  if (!StillNamed()) {
    Release();
    return Result::kBusy;
  }
  return Result::kTaken;
}

namespace {

// What the queue's thread owns: descriptors of its own for the lock's open
// file and for the turn, so whatever the waiter closes meanwhile, the
// thread never touches a descriptor that has come to mean something else.
struct QueuePlace {
  int lock;
  int turn;
};

void* WaitInQueue(void* arg) {
  QueuePlace* place = static_cast<QueuePlace*>(arg);
  // The lock goes to the open file, which the waiter shares: its next try
  // finds it taken by itself. Every signal is held off in this thread, so
  // nothing ends the wait but the turn.
  (void)flock(place->lock, LOCK_EX);
  // Closed before the waiter hears of its turn, so that once it lets go the
  // lock is free at once. A waiter that gave up has closed its own
  // descriptor: this close is the last, and lets go.
  close(place->lock);
  const uint64_t one = 1;
  (void)!write(place->turn, &one, sizeof one);
  close(place->turn);
  delete place;
  return nullptr;
}

// Room enough for the few calls the thread makes, under a sanitizer too.
constexpr size_t kQueueStack = 256 * 1024;

}  // namespace

int FileLock::QueueFd() {
  if (turn_) return turn_.fd();
  // A shared lock has no queue here: taking one never waits for another
  // holder, and passing one must take nothing a holder could wait behind.
  if (held_ || !file_ || kind_ == Kind::kShared) return -1;
  FileHandle turn(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!turn) return -1;
  auto* place =
      new QueuePlace{fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0), fcntl(turn.fd(), F_DUPFD_CLOEXEC, 0)};
  bool started = false;
  pthread_attr_t attributes;
  if (place->lock >= 0 && place->turn >= 0 && pthread_attr_init(&attributes) == 0) {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, kQueueStack);
    // The thread starts with every signal held off: they are the door's
    // main thread's to take.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    pthread_t thread;
    started = pthread_create(&thread, &attributes, WaitInQueue, place) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    if (place->lock >= 0) close(place->lock);
    if (place->turn >= 0) close(place->turn);
    delete place;
    return -1;
  }
  turn_ = std::move(turn);
  return turn_.fd();
}

bool FileLock::TurnCame() {
  if (!turn_) return false;
  uint64_t count = 0;
  ssize_t got;
  do {
    got = read(turn_.fd(), &count, sizeof count);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof count)) return false;
  turn_ = FileHandle();
  return true;
}

bool FileLock::WaitForTurn(double seconds) {
  pollfd ready{QueueFd(), POLLIN, 0};
  (void)SleepUntilReady(&ready, ready.fd >= 0 ? 1 : 0, seconds);
  return TurnCame();
}

void FileLock::Release() {
  file_ = FileHandle();
  turn_ = FileHandle();
  held_ = false;
}

void FlushDirectory(const FileHandle& directory) {
  if (directory) (void)fsync(directory.fd());
}

std::string ReplaceFile(const std::string& path, std::string_view contents,
                        const std::string& temp_prefix, bool keep_mode, FileHandle* flush_later) {
  // Everything below works in this one directory, whatever its path does
  // meanwhile.
  std::string name;
  std::string error;
  FileHandle dir = OpenHolder(path, name, error);
  if (!dir) return error;

  struct stat old {};
  const bool have_old = fstatat(dir.fd(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!have_old && errno != ENOENT) return Failure(path, errno);
  if (have_old && !S_ISREG(old.st_mode)) return NotPlain(path, old.st_mode);

  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    // Exclusive, and never through a link: whatever someone has put at a
    // name, the door writes only into a file it has just made itself.
    std::string temp;
    FileHandle file = MakeTemporary(dir.fd(), temp_prefix, temp);
    if (!file) return Failure(path, errno);

    struct stat mine {};
    fstat(file.fd(), &mine);
    auto remove_temp = [&] {
      struct stat named {};
      if (fstatat(dir.fd(), temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameFile(named, mine)) {
        unlinkat(dir.fd(), temp.c_str(), 0);
      }
    };
    // The old board's permissions, put on the door's own new file only; and
    // its owner and group where this process may give them (the sysop's
    // tool run as root must not leave the nodes a board they cannot read).
    if (keep_mode && have_old) {
      if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        (void)fchown(file.fd(), old.st_uid, old.st_gid);
      }
      (void)fchmod(file.fd(), old.st_mode & 0777);
    }
    errno = 0;
    if (!WriteAll(file.fd(), contents) || fsync(file.fd()) != 0) {
      const int saved = errno != 0 ? errno : EIO;
      remove_temp();
      return Failure(path, saved);
    }
    // Another process with the right to write the directory may have
    // swapped the temporary name for something of its own meanwhile: then
    // that is not renamed over the file, and a fresh name is tried.
    struct stat named {};
    if (fstatat(dir.fd(), temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(named, mine)) {
      continue;
    }
    if (renameat(dir.fd(), temp.c_str(), dir.fd(), name.c_str()) != 0) {
      if (errno == ENOENT) continue;  // the name taken away just now
      const int saved = errno;
      remove_temp();
      return Failure(path, saved);
    }
    // And the same between that look and the rename: what the name holds
    // now must be the file just written.
    struct stat now {};
    if (fstatat(dir.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, mine)) {
      if (flush_later) {
        *flush_later = std::move(dir);
      } else {
        FlushDirectory(dir);
      }
      return {};
    }
  }
  return path + ": another process tampered with the new file";
}

NewFile MakeNewFile(const std::string& path, std::string_view contents,
                    const std::string& temp_prefix, std::string& error) {
  std::string name;
  FileHandle dir = OpenHolder(path, name, error);
  if (!dir) return NewFile::kFailed;
  std::string temp;
  FileHandle file = MakeTemporary(dir.fd(), temp_prefix, temp);
  if (!file) {
    error = Failure(path, errno);
    return NewFile::kFailed;
  }
  errno = 0;
  NewFile result = NewFile::kMade;
  if (!WriteAll(file.fd(), contents) || fsync(file.fd()) != 0) {
    error = Failure(path, errno != 0 ? errno : EIO);
    result = NewFile::kFailed;
  } else if (linkat(dir.fd(), temp.c_str(), dir.fd(), name.c_str(), 0) != 0) {
    // A second name for the door's own file, made only where none is: a
    // rename would put it over whatever took the name meanwhile.
    result = errno == EEXIST ? NewFile::kTaken : NewFile::kFailed;
    if (result == NewFile::kFailed) error = Failure(path, errno);
  }
  (void)unlinkat(dir.fd(), temp.c_str(), 0);
  if (result == NewFile::kMade) FlushDirectory(dir);
  return result;
}

int RemoveOwnFiles(const std::string& directory, const std::string& prefix) {
  return RemoveOwnFiles(directory, {std::string_view(prefix)});
}

int RemoveOwnFiles(const std::string& directory, std::initializer_list<std::string_view> prefixes) {
  DIR* d = opendir(directory.empty() ? "." : directory.c_str());
  if (!d) return 0;
  const int fd = dirfd(d);
  const uid_t me = geteuid();
  int removed = 0;
  while (const dirent* entry = readdir(d)) {
    const std::string_view name = entry->d_name;
    bool ours = false;
    for (std::string_view prefix : prefixes) ours = ours || name.starts_with(prefix);
    if (!ours) continue;
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
    if (unlinkat(fd, entry->d_name, 0) == 0) ++removed;
  }
  closedir(d);
  return removed;
}

}  // namespace door::platform
