#include "door/platform/watch_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>

#include "door/platform/clock.h"
#include "door/platform/decimal.h"
#include "door/platform/process.h"
#include "door/platform/write_all.h"

namespace door::platform {
namespace {

std::string Message(std::string_view body) {
  const auto size = static_cast<uint32_t>(body.size());
  std::string out;
  out.reserve(4 + body.size());
  out += static_cast<char>((size >> 24) & 0xff);
  out += static_cast<char>((size >> 16) & 0xff);
  out += static_cast<char>((size >> 8) & 0xff);
  out += static_cast<char>(size & 0xff);
  out += body;
  return out;
}

constexpr std::string_view kSocketPrefix = "zindo-";
constexpr std::string_view kSocketSuffix = ".watch";

// The pid in a socket name of ours, or 0 for any other name.
int PidOfSocketName(std::string_view name) {
  if (name.size() <= kSocketPrefix.size() + kSocketSuffix.size()) return 0;
  if (name.substr(0, kSocketPrefix.size()) != kSocketPrefix) return 0;
  if (name.substr(name.size() - kSocketSuffix.size()) != kSocketSuffix) return 0;
  const std::string_view digits =
      name.substr(kSocketPrefix.size(), name.size() - kSocketPrefix.size() - kSocketSuffix.size());
  return PidOfText(digits);
}

enum class Owner { kAlive, kGone };

Owner OwnerOf(int pid) {
  // EPERM: alive, but another user's.
  if (kill(pid, 0) == 0 || errno != ESRCH) return Owner::kAlive;
  return Owner::kGone;
}

// Bounds a directory scan: a node directory holds a handful of files, and a
// directory of millions must not keep a door from starting.
constexpr int kMaxScannedEntries = 100000;

// Our sockets in the directory open as `dir_fd`: (name, pid) of each.
std::vector<std::pair<std::string, int>> SocketsIn(int dir_fd) {
  std::vector<std::pair<std::string, int>> found;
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
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode))
      continue;
    found.emplace_back(entry->d_name, pid);
  }
  closedir(dir);
  return found;
}

// The address of `name` in `directory` (open as `dir_fd`). A path too long
// for a socket address goes through the descriptor instead.
bool SocketAddress(const std::string& directory, int dir_fd, const std::string& name,
                   sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  std::string path = directory == "." ? name : directory + "/" + name;
  if (path.size() >= sizeof address.sun_path) {
    path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
    if (path.size() >= sizeof address.sun_path) return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

struct Watcher {
  int fd = -1;
  WatchReader reader{kWatchMaxKeyBody};
  std::string out;                // what its socket has not taken yet
  uint64_t sent_generation = 0;   // the newest frame it has been given (0: none)
  double stalled_since = -1;      // when its socket stopped taking bytes
  double last_heard = 0;          // when it came, or last sent anything
  bool waiting_to_write = false;  // EPOLLOUT is in the wait set
  bool dropped = false;
};

// Reads as much from one watcher per pass: a sysop who pastes a screenful
// still gets it through, a flood cannot keep the door from its caller.
constexpr int kReadsPerPass = 4;
// Watchers taken in per pass, for the same reason.
constexpr int kAcceptsPerPass = 8;
// After a look at the sysop's keys that found none, the terminal and the
// watchers are looked at again only once this long has passed: the door
// asks for a key before every line of art it shows, and two system calls
// per line cost more than the line. A key typed during output is taken this
// much later at most; a wait always looks first (see LocalConsole::WaitFd).
constexpr double kEmptyLookPause = 0.002;

}  // namespace

std::string EncodeWatchFrame(const Frame& frame) {
  std::string body;
  body.reserve(kWatchFrameBody);
  body += kWatchFrame;
  for (const Cell& cell : frame.cells) {
    body += static_cast<char>(cell.ch);
    body += static_cast<char>(cell.fore);
    body += static_cast<char>(cell.back);
  }
  body += static_cast<char>(std::clamp(frame.row, 1, kScreenRows));
  body += static_cast<char>(std::clamp(frame.col, 1, kScreenCols));
  body += static_cast<char>(frame.cursor_visible ? 1 : 0);
  return Message(body);
}

std::string EncodeWatchKey(std::string_view key) {
  std::string body(1, kWatchKey);
  body += key;
  return Message(body);
}

std::string EncodeWatchBusy() {
  return Message(std::string(1, kWatchBusy));
}

std::string EncodeWatchEvicted() {
  return Message(std::string(1, kWatchEvicted));
}

bool DecodeWatchFrame(std::string_view body, Frame& frame) {
  if (body.size() != kWatchFrameBody || body[0] != kWatchFrame) return false;
  size_t at = 1;
  auto next = [&] { return static_cast<uint8_t>(body[at++]); };
  for (Cell& cell : frame.cells) {
    cell.ch = next();
    cell.fore = next();
    cell.back = next();
  }
  frame.row = std::clamp(static_cast<int>(next()), 1, kScreenRows);
  frame.col = std::clamp(static_cast<int>(next()), 1, kScreenCols);
  frame.cursor_visible = next() != 0;
  return true;
}

std::string DecodeWatchKey(std::string_view body) {
  if (body.empty() || body[0] != kWatchKey) return {};
  const std::string_view key = body.substr(1);
  // A byte (0 included: the PC gives it for Ctrl-@), or 0 and a scan code.
  if (key.size() == 1 || (key.size() == 2 && key[0] == '\0')) return std::string(key);
  return {};
}

void WatchReader::Feed(std::string_view bytes) {
  if (broken_) return;
  if (start_ > 0 && start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  pending_ += bytes;
}

WatchReader::Next WatchReader::Take(std::string& body) {
  if (broken_) return Next::kBroken;
  const size_t have = pending_.size() - start_;
  if (have < 4) return Next::kNothing;
  const auto* p = reinterpret_cast<const unsigned char*>(pending_.data() + start_);
  const uint32_t size =
      (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
  if (size == 0 || size > max_body_) {
    broken_ = true;
    pending_.clear();
    start_ = 0;
    return Next::kBroken;
  }
  if (have - 4 < size) {
    // Keep the buffer from growing with messages already taken.
    if (start_ > 0) {
      pending_.erase(0, start_);
      start_ = 0;
    }
    return Next::kNothing;
  }
  body.assign(pending_, start_ + 4, size);
  start_ += 4 + size;
  return Next::kMessage;
}

int PidOfText(std::string_view digits) {
  return static_cast<int>(WholeDecimal(digits, kMostPid).value_or(0));
}

std::string WatchSocketName(int pid) {
  return std::string(kSocketPrefix) + std::to_string(pid) + std::string(kSocketSuffix);
}

std::vector<int> WatchedDoors(const std::string& directory) {
  std::vector<int> pids;
  const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return pids;
  for (const auto& [name, pid] : SocketsIn(dir_fd)) {
    if (OwnerOf(pid) == Owner::kAlive) pids.push_back(pid);
  }
  close(dir_fd);
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return pids;
}

struct WatchServer::State {
  int dir_fd = -1;
  int listen_fd = -1;
  int epoll_fd = -1;
  pid_t owner = 0;
  std::string name;
  double stall_seconds = kStallSeconds;
  std::vector<Watcher> watchers;
  std::deque<std::string> keys;
  std::optional<Frame> frame;
  uint64_t generation = 0;
  bool stopped = false;

  void Accept();
  void ReadFrom(Watcher& watcher);
  void Flush(Watcher& watcher, double now);
  void Drop(Watcher& watcher);
  void EvictSilentLongest();
  void Sweep();
  void Stop();
};

void WatchServer::State::Accept() {
  Sweep();  // a watcher that went makes room
  for (int i = 0; i < kAcceptsPerPass; ++i) {
    const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors or memory: the socket would stay readable and
        // the door would never sleep. No more watchers, then.
        (void)epoll_ctl(epoll_fd, EPOLL_CTL_DEL, listen_fd, nullptr);
      }
      return;
    }
    // The socket's mode keeps other users out; root may watch too.
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
        (peer.uid != geteuid() && peer.uid != 0)) {
      close(fd);
      continue;
    }
    if (watchers.size() >= static_cast<size_t>(kMaxWatchers)) EvictSilentLongest();
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event) != 0) {
      close(fd);
      continue;
    }
    Watcher watcher;
    watcher.fd = fd;
    watcher.last_heard = MonotonicSeconds();
    watchers.push_back(std::move(watcher));
    // A new watcher sees the screen at once, not at the door's next change,
    // and what it typed while connecting counts now.
    Flush(watchers.back(), MonotonicSeconds());
    ReadFrom(watchers.back());
  }
}

void WatchServer::State::ReadFrom(Watcher& watcher) {
  char buffer[1024];
  for (int i = 0; i < kReadsPerPass && !watcher.dropped; ++i) {
    const ssize_t n = recv(watcher.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      Drop(watcher);  // the watcher has gone
      break;
    }
    watcher.last_heard = MonotonicSeconds();
    watcher.reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    std::string body;
    for (;;) {
      const WatchReader::Next next = watcher.reader.Take(body);
      if (next == WatchReader::Next::kNothing) break;
      if (next == WatchReader::Next::kBroken) {
        Drop(watcher);  // no watcher of ours
        break;
      }
      std::string key = DecodeWatchKey(body);
      if (!key.empty() && keys.size() < kMaxQueuedKeys) keys.push_back(std::move(key));
    }
  }
}

void WatchServer::State::Flush(Watcher& watcher, double now) {
  if (watcher.dropped) return;
  size_t written = 0;       // of watcher.out
  bool progressed = false;  // any byte taken in this call
  for (;;) {
    if (written == watcher.out.size()) {
      watcher.out.clear();
      written = 0;
      // The newest screen only: the ones drawn while it was busy are past.
      if (!frame || watcher.sent_generation == generation) break;
      watcher.out = EncodeWatchFrame(*frame);
      watcher.sent_generation = generation;
    }
    const ssize_t n = send(watcher.fd, watcher.out.data() + written, watcher.out.size() - written,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      written += static_cast<size_t>(n);
      progressed = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Drop(watcher);
    return;
  }
  watcher.out.erase(0, written);
  if (watcher.out.empty()) {
    watcher.stalled_since = -1;
  } else if (progressed || watcher.stalled_since < 0) {
    watcher.stalled_since = now;
  } else if (now - watcher.stalled_since >= stall_seconds) {
    Drop(watcher);  // it stopped reading
    return;
  }
  const bool want = !watcher.out.empty();
  if (want != watcher.waiting_to_write) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (want ? EPOLLOUT : 0u);
    event.data.fd = watcher.fd;
    if (epoll_ctl(epoll_fd, EPOLL_CTL_MOD, watcher.fd, &event) == 0)
      watcher.waiting_to_write = want;
  }
}

void WatchServer::State::Drop(Watcher& watcher) {
  if (watcher.dropped) return;
  watcher.dropped = true;
  (void)epoll_ctl(epoll_fd, EPOLL_CTL_DEL, watcher.fd, nullptr);
  CloseFd(watcher.fd);
}

void WatchServer::State::EvictSilentLongest() {
  Watcher* silent = nullptr;
  for (Watcher& watcher : watchers) {
    if (!watcher.dropped && (!silent || watcher.last_heard < silent->last_heard)) silent = &watcher;
  }
  if (!silent) return;
  // Told why, if its socket has room; it is hung up on either way.
  const std::string evicted = EncodeWatchEvicted();
  (void)send(silent->fd, evicted.data(), evicted.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  Drop(*silent);
  Sweep();
}

void WatchServer::State::Sweep() {
  std::erase_if(watchers, [](const Watcher& w) { return w.dropped; });
}

void WatchServer::State::Stop() {
  if (stopped) return;
  stopped = true;
  for (Watcher& watcher : watchers) CloseFd(watcher.fd);
  watchers.clear();
  CloseFd(listen_fd);
  // Only the door that made the socket removes it (not a child it forked).
  if (dir_fd >= 0 && getpid() == owner) (void)unlinkat(dir_fd, name.c_str(), 0);
  CloseFd(dir_fd);
  CloseFd(epoll_fd);
}

namespace {

// What a node directory entry is, for the sysop.
const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a socket";
}

// Makes the door's own socket name free: nothing there, or a link or a
// socket that is not this door's (planted, or left by an earlier process
// with the same pid) removed. Anything else is left alone. False when the
// name is not free; `notice` says what was found and done.
bool ClearOwnName(int dir_fd, const std::string& name, std::string& notice) {
  struct stat st {};
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  const bool link = S_ISLNK(st.st_mode);
  if (!link && !S_ISSOCK(st.st_mode)) {
    notice =
        name + " is " + KindOf(st.st_mode) + ", not this door's socket: left there, no watching";
    return false;
  }
  const std::string what = link ? " was a link" : " was a socket left from before";
  if (unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    notice = name + (link ? " is a link" : " is a socket left from before") +
             ", not this door's socket, and cannot be removed (" + std::strerror(errno) +
             "): no watching";
    return false;
  }
  notice = name + what + ", not this door's socket: removed";
  return true;
}

}  // namespace

std::unique_ptr<WatchServer> WatchServer::Start(const std::string& directory, double stall_seconds,
                                                std::string* notice) {
  auto state = std::make_shared<State>();
  state->owner = getpid();
  state->name = WatchSocketName(static_cast<int>(state->owner));
  state->stall_seconds = stall_seconds;
  state->dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state->dir_fd < 0) return nullptr;
  auto fail = [&]() -> std::unique_ptr<WatchServer> {
    CloseFd(state->listen_fd);
    CloseFd(state->epoll_fd);
    CloseFd(state->dir_fd);
    return nullptr;
  };

  // Doors that were killed leave their sockets behind.
  for (const auto& [name, pid] : SocketsIn(state->dir_fd)) {
    if (pid != static_cast<int>(state->owner) && OwnerOf(pid) == Owner::kGone)
      (void)unlinkat(state->dir_fd, name.c_str(), 0);
  }
  std::string found;
  const bool free = ClearOwnName(state->dir_fd, state->name, found);
  if (notice) *notice = found;
  if (!free) return fail();

  sockaddr_un address{};
  if (!SocketAddress(directory, state->dir_fd, state->name, address)) return fail();
  state->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (state->listen_fd < 0) return fail();
  // Made 0600 from the start, so no other user can connect in the moment
  // before the chmod, which makes sure of it whatever the umask said.
  const mode_t old_mask = umask(0177);
  const int bound =
      bind(state->listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  umask(old_mask);
  if (bound != 0) return fail();
  if (fchmodat(state->dir_fd, state->name.c_str(), 0600, 0) != 0 ||
      listen(state->listen_fd, kMaxWatchers * 2) != 0) {
    (void)unlinkat(state->dir_fd, state->name.c_str(), 0);
    return fail();
  }
  state->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = state->listen_fd;
  if (state->epoll_fd < 0 ||
      epoll_ctl(state->epoll_fd, EPOLL_CTL_ADD, state->listen_fd, &event) != 0) {
    (void)unlinkat(state->dir_fd, state->name.c_str(), 0);
    return fail();
  }
  std::shared_ptr<State> shared = state;
  AtExitRestore([shared] { shared->Stop(); });
  return std::unique_ptr<WatchServer>(new WatchServer(std::move(state)));
}

WatchServer::WatchServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

WatchServer::~WatchServer() {
  Stop();
}

void WatchServer::Poll() {
  State& s = *state_;
  if (s.stopped) return;
  // One look at what is ready: nothing to do costs one system call.
  epoll_event events[kMaxWatchers + 1];
  int ready;
  do {
    ready = epoll_wait(s.epoll_fd, events, kMaxWatchers + 1, 0);
  } while (ready < 0 && errno == EINTR);
  const double now = MonotonicSeconds();
  for (int i = 0; i < ready; ++i) {
    const int fd = events[i].data.fd;
    if (fd == s.listen_fd) {
      s.Accept();
      continue;
    }
    for (Watcher& watcher : s.watchers) {
      if (watcher.fd != fd || watcher.dropped) continue;
      if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) s.ReadFrom(watcher);
      if (events[i].events & EPOLLOUT) s.Flush(watcher, now);
    }
  }
  // A watcher that stalled is found out even while the screen is still.
  for (Watcher& watcher : s.watchers) {
    if (!watcher.out.empty()) s.Flush(watcher, now);
  }
  s.Sweep();
}

void WatchServer::Present(const Frame& frame) {
  State& s = *state_;
  if (s.stopped) return;
  Poll();
  if (!s.frame || *s.frame != frame) {
    s.frame = frame;
    ++s.generation;
  }
  const double now = MonotonicSeconds();
  for (Watcher& watcher : s.watchers) s.Flush(watcher, now);
  s.Sweep();
}

std::string WatchServer::ReadKey() {
  State& s = *state_;
  if (s.keys.empty()) Poll();
  if (s.keys.empty()) return {};
  std::string key = std::move(s.keys.front());
  s.keys.pop_front();
  return key;
}

int WatchServer::WaitFd() const {
  return state_->stopped ? -1 : state_->epoll_fd;
}

int WatchServer::Watchers() const {
  return static_cast<int>(state_->watchers.size());
}

const std::string& WatchServer::SocketName() const {
  return state_->name;
}

void WatchServer::Stop() {
  state_->Stop();
}

LocalConsole::LocalConsole(Display* display, Keyboard* keyboard, WatchServer* watchers)
    : display_(display), keyboard_(keyboard), watchers_(watchers) {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ >= 0 && watchers_ && watchers_->WaitFd() >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = watchers_->WaitFd();
    (void)epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, watchers_->WaitFd(), &event);
  }
  Track();
}

LocalConsole::~LocalConsole() {
  CloseFd(epoll_fd_);
}

void LocalConsole::Track() {
  const int fd = keyboard_ ? keyboard_->WaitFd() : -1;
  if (fd == key_fd_ || epoll_fd_ < 0) return;
  if (key_fd_ >= 0) (void)epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, key_fd_, nullptr);
  // A descriptor epoll refuses (a redirected file, always ready) is not
  // waited on; its keys are still read on every pass.
  key_fd_ = fd;
  if (fd >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    (void)epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
  }
}

void LocalConsole::Present(const Frame& frame) {
  if (display_) display_->Present(frame);
  if (watchers_) watchers_->Present(frame);
}

std::string LocalConsole::ReadKey() {
  const double now = MonotonicSeconds();
  if (now < next_look_) return {};
  if (keyboard_) {
    std::string key = keyboard_->ReadKey();
    Track();
    if (!key.empty()) return key;
  }
  std::string key = watchers_ ? watchers_->ReadKey() : std::string();
  // Neither holds a finished key back once it says none: the terminal hands
  // out every key it has decoded, the watchers every key they queued. Only
  // a lone ESC waits, for a pause far longer than this one.
  if (key.empty()) next_look_ = now + kEmptyLookPause;
  return key;
}

int LocalConsole::WaitFd() const {
  // The door asks for the descriptor only to sleep on it, so whatever wakes
  // the sleep, or was waiting before it, is looked at on the next read.
  next_look_ = 0;
  if (epoll_fd_ >= 0) return epoll_fd_;
  return keyboard_ ? keyboard_->WaitFd() : -1;
}

std::unique_ptr<WatchClient> WatchClient::Connect(const std::string& directory, int pid,
                                                  std::string& error) {
  const std::string name = WatchSocketName(pid);
  const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    error = directory + ": " + std::strerror(errno);
    return nullptr;
  }
  sockaddr_un address{};
  const bool fits = SocketAddress(directory, dir_fd, name, address);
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
  close(dir_fd);
  const std::string shown = directory == "." ? name : directory + "/" + name;
  if (failure != 0) {
    if (fd >= 0) close(fd);
    error = shown + ": " + std::strerror(failure);
    return nullptr;
  }
  // Whoever can write the node directory can put a socket there under a
  // door's name: only the door itself, run by this user or by root, is
  // shown anything or sent a key. The kernel took these credentials when
  // the server began to listen.
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0) {
    error = shown + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  if (peer.uid != getuid() && peer.uid != geteuid() && peer.uid != 0) {
    error = shown + " is served by a process of user " + std::to_string(peer.uid) +
            ", neither yours nor root's: refused, nothing shown or sent";
    close(fd);
    return nullptr;
  }
  if (peer.pid != pid) {
    error = shown + " is served by process " + std::to_string(peer.pid) + ", not by door " +
            std::to_string(pid) + ": refused, nothing shown or sent";
    close(fd);
    return nullptr;
  }
  // Reads never wait; sends of a key wait a bounded time (WriteAll).
  (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<WatchClient>(new WatchClient(fd));
}

WatchClient::~WatchClient() {
  CloseFd(fd_);
}

WatchClient::Got WatchClient::Read(Frame& frame) {
  bool got_frame = false;
  // Bounded, so a door that draws without pause still lets the watcher's
  // keys through.
  for (int i = 0; i < 16 && !ended_; ++i) {
    char buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      ended_ = true;
      break;
    }
    reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    std::string body;
    for (;;) {
      const WatchReader::Next next = reader_.Take(body);
      if (next == WatchReader::Next::kNothing) break;
      if (next == WatchReader::Next::kBroken) {
        ended_ = true;
        break;
      }
      if (body[0] == kWatchBusy) {
        ended_ = true;
        return Got::kBusy;
      }
      if (body[0] == kWatchEvicted) {
        ended_ = true;
        return Got::kEvicted;
      }
      if (DecodeWatchFrame(body, frame)) got_frame = true;
    }
  }
  if (got_frame) return Got::kFrame;
  return ended_ ? Got::kEnded : Got::kNothing;
}

bool WatchClient::SendKey(const std::string& key) {
  if (ended_) return false;
  return WriteAll(fd_, EncodeWatchKey(key), 2.0);
}

void WatchClient::Wait(int other_fd, double seconds) const {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {other_fd, POLLIN, 0}};
  const nfds_t n = other_fd >= 0 ? 2 : 1;
  int ms = static_cast<int>(std::ceil(seconds * 1000.0));
  if (ms < 0) ms = 0;
  (void)poll(fds, n, ms);
}

}  // namespace door::platform
