/*
 * Names, finds, clears and connects to the Unix sockets through which a door is watched. The name
 * carries the door's pid, so a directory scan plus a signal-0 check tells live doors from
 * leftovers. A door clears old names, builds its address and checks who connects; a viewer lists
 * doors, connects, checks who serves the socket and can later ask whether the door is still there.
 * Nothing is remembered between calls, and a directory descriptor passed in stays the caller's to
 * close.
 */
#include "door/platform/mirror_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "door/codec/decimal.h"
#include "door/platform/read_some.h"

namespace door::platform {
namespace {

constexpr std::string_view kSocketPrefix = "zindo-";
constexpr std::string_view kSocketSuffix = ".watch";

// The pid in a socket name of ours, or 0 for any other name.
int PidOfSocketName(std::string_view name) {
  // At least one character must stand between prefix and suffix: "zindo-.watch" is 12 long, 6 + 6,
  // and gives 0. This also keeps the length subtraction below from wrapping around.
  if (name.size() <= kSocketPrefix.size() + kSocketSuffix.size()) return 0;
  if (name.substr(0, kSocketPrefix.size()) != kSocketPrefix) return 0;
  if (name.substr(name.size() - kSocketSuffix.size()) != kSocketSuffix) return 0;
  const std::string_view digits =
      name.substr(kSocketPrefix.size(), name.size() - kSocketPrefix.size() - kSocketSuffix.size());
  return PidOfText(digits);
}

enum class Owner { kAlive, kGone };

// Signal 0 delivers nothing and just tests for the process. Every answer but ESRCH counts as
// alive, because RemoveStaleSockets deletes the names of those that are gone. A zombie is alive
// here; Running tells it apart.
Owner OwnerOf(int pid) {
  // EPERM: alive, but another user's.
  if (kill(pid, 0) == 0 || errno != ESRCH) return Owner::kAlive;
  return Owner::kGone;
}

// Whether a process still runs: not gone, and not a zombie waiting for its
// parent (a killed door stays one until the BBS reaps it).
bool Running(int pid) {
  if (OwnerOf(pid) == Owner::kGone) return false;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The process may vanish between the kill and this open; ENOENT then means gone.
  if (fd < 0) return errno != ENOENT;  // a /proc we may not read: kill said alive
  char buffer[512];
  const ReadResult got = ReadSome(fd, buffer, sizeof buffer);
  close(fd);
  if (got.kind != ReadResult::kBytes) return true;
  // "pid (name) S ...": the name may hold anything, the state follows the
  // last parenthesis.
  const std::string_view stat(buffer, got.bytes);
  // Searching from the end copes with a parenthesis in the name: in "41 (a) b) Z 1" the last one
  // is after b, and two places on stands Z.
  const size_t close_paren = stat.rfind(')');
  if (close_paren == std::string_view::npos || close_paren + 2 >= stat.size()) return true;
  const char state = stat[close_paren + 2];
  return state != 'Z' && state != 'X';
}

// How long a door killed outright may take to finish dying after its
// sockets close, and how often to look meanwhile.
constexpr int kDyingLooks = 10;
// Ten looks 20 ms apart make about 200 ms in all.
constexpr long kDyingLookNanoseconds = 20'000'000;

// Bounds a directory scan: a node directory holds a handful of files, and a
// directory of millions must not keep a door from starting.
constexpr int kMaxScannedEntries = 100000;

// Our sockets in the directory open as `dir_fd`: (name, pid) of each.
std::vector<std::pair<std::string, int>> SocketsIn(int dir_fd) {
  std::vector<std::pair<std::string, int>> found;
  // A second descriptor is opened because fdopendir takes over the one it is given and closedir
  // closes it; dir_fd must outlive the scan.
  const int scan_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) return found;
  DIR* dir = fdopendir(scan_fd);
  if (!dir) {
    close(scan_fd);
    return found;
  }
  int scanned = 0;
  while (dirent* entry = readdir(dir)) {
    if (++scanned > kMaxScannedEntries) break;
    const int pid = PidOfSocketName(entry->d_name);
    if (pid <= 0) continue;
    struct stat st {};
    // The entry itself is examined, not its target, so a link that points to a socket is passed
    // over.
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode))
      continue;
    found.emplace_back(entry->d_name, pid);
  }
  closedir(dir);
  return found;
}

// What a node directory entry is, for the sysop.
const char* KindOf(mode_t mode) {
  // Links and sockets are dealt with by ClearOwnSocketName before it asks, so they have no wording
  // of their own here.
  if (S_ISREG(mode)) return "a file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a socket";
}

}  // namespace

int PidOfText(std::string_view digits) {
  // 0 stands for no pid and must not reach OwnerOf: kill takes 0 as the caller's own process group
  // and would report it alive.
  return static_cast<int>(codec::WholeDecimal(digits, kMostPid).value_or(0));
}

bool WorkingDirectoryOf(int pid, std::string& directory) {
  const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
  char buffer[4096];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  // readlink adds no terminator and cuts a long target without saying so, so a completely filled
  // buffer counts as failure. The caller's string is then left untouched.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
  directory.assign(buffer, static_cast<size_t>(n));
  return true;
}

// Must stay the inverse of PidOfSocketName: 41 gives "zindo-41.watch", which reads back as 41.
std::string MirrorSocketName(int pid) {
  return std::string(kSocketPrefix) + std::to_string(pid) + std::string(kSocketSuffix);
}

std::vector<int> MirroredDoors(const std::string& directory) {
  std::vector<int> pids;
  const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return pids;
  for (const auto& [name, pid] : SocketsIn(dir_fd)) {
    if (OwnerOf(pid) == Owner::kAlive) pids.push_back(pid);
  }
  close(dir_fd);
  std::sort(pids.begin(), pids.end());
  // unique removes neighbouring repeats only, so it relies on the sort before it.
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return pids;
}

bool ClearOwnSocketName(int dir_fd, const std::string& name, std::string& notice) {
  struct stat st {};
  // True means the name is free to bind. A name that is simply absent leaves the notice as it was;
  // any other error gives false, also without a notice.
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  const bool link = S_ISLNK(st.st_mode);
  if (!link && !S_ISSOCK(st.st_mode)) {
    notice =
        name + " is " + KindOf(st.st_mode) + ", not this door's socket: left there, no watching";
    return false;
  }
  const std::string what = link ? " was a link" : " was a socket left from before";
  // ENOENT here means that someone else removed the entry first, which leaves the name just as
  // free.
  if (unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    notice = name + (link ? " is a link" : " is a socket left from before") +
             ", not this door's socket, and cannot be removed (" + std::strerror(errno) +
             "): no watching";
    return false;
  }
  notice = name + what + ", not this door's socket: removed";
  return true;
}

void RemoveStaleSockets(int dir_fd, int own_pid) {
  for (const auto& [name, pid] : SocketsIn(dir_fd)) {
    // SocketsIn has finished its scan and returned a list, so unlinking does not disturb a
    // directory being read. A failed removal is ignored.
    if (pid != own_pid && OwnerOf(pid) == Owner::kGone) (void)unlinkat(dir_fd, name.c_str(), 0);
  }
}

bool MirrorSocketAddress(const std::string& directory, int dir_fd, const std::string& name,
                         sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  std::string path = directory == "." ? name : directory + "/" + name;
  // The comparison leaves a byte for the terminator: with the 108 bytes Linux has, a path of 107
  // fits and one of 108 takes the detour below.
  if (path.size() >= sizeof address.sun_path) {
    // This path leads through the open descriptor, so dir_fd must stay open until the bind or
    // connect is done.
    path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
    if (path.size() >= sizeof address.sun_path) return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerMayView(int fd) {
  // The socket's mode keeps other users out; root may view too.
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  // The kernel supplies these credentials, not the peer. If they cannot be read, the peer is
  // refused.
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) == 0 &&
         (peer.uid == geteuid() || peer.uid == 0);
}

namespace {

bool PeerIsDoor(int fd, int pid, const std::string& shown, std::string& error) {
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0) {
    error = shown + ": " + std::strerror(errno);
    return false;
  }
  if (peer.uid != getuid() && peer.uid != geteuid() && peer.uid != 0) {
    error = shown + " is served by a process of user " + std::to_string(peer.uid) +
            ", neither yours nor root's: refused, nothing shown or sent";
    return false;
  }
  // The pid in a file name proves nothing by itself; the process the kernel reports behind the
  // socket must be the door asked for.
  if (peer.pid != pid) {
    error = shown + " is served by process " + std::to_string(peer.pid) + ", not by door " +
            std::to_string(pid) + ": refused, nothing shown or sent";
    return false;
  }
  return true;
}

}  // namespace

// Returns a connected descriptor that the caller must close, or -1 with the reason in error.
int ConnectToDoor(const std::string& directory, int pid, std::string& error) {
  const std::string name = MirrorSocketName(pid);
  const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    error = directory + ": " + std::strerror(errno);
    return -1;
  }
  sockaddr_un address{};
  const bool fits = MirrorSocketAddress(directory, dir_fd, name, address);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int failure = fits ? 0 : ENAMETOOLONG;
  if (fd < 0) {
    failure = errno;
  } else if (fits) {
    int result;
    do {
      result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) failure = errno;
  }
  // Not before the connect, since the address may lead through this descriptor.
  close(dir_fd);
  const std::string shown = directory == "." ? name : directory + "/" + name;
  if (failure != 0) {
    if (fd >= 0) close(fd);
    error = shown + ": " + std::strerror(failure);
    return -1;
  }
  if (!PeerIsDoor(fd, pid, shown, error)) {
    close(fd);
    return -1;
  }
  // Reads never wait; sends of a key wait a bounded time.
  (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

bool DoorStillListening(const std::string& directory, int pid) {
  const std::string path = directory + "/" + MirrorSocketName(pid);
  struct stat st {};
  // A door that stops in order unlinks its name before it hangs up, so a missing name answers at
  // once.
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  // A door killed outright leaves its name behind and may still look alive for a moment. Being
  // seen gone or a zombie at one look settles it; true takes the whole wait and one last look.
  for (int look = 0; look < kDyingLooks; ++look) {
    if (!Running(pid)) return false;
    const timespec pause{0, kDyingLookNanoseconds};
    nanosleep(&pause, nullptr);
  }
  return Running(pid);
}

}  // namespace door::platform
