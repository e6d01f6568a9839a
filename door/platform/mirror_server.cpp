#include "door/platform/mirror_server.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "door/codec/mirror_protocol.h"
#include "door/platform/clock.h"
#include "door/platform/mirror_socket.h"
#include "door/platform/process.h"

namespace door::platform {
namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

struct Viewer {
  int fd = -1;
  codec::MirrorReader reader{codec::kMirrorMaxKeyBody};
  std::string out;                   // what its socket has not taken yet
  uint64_t sent_generation = 0;      // the newest frame it has been given (0: none)
  std::optional<codec::Frame> sent;  // that frame: what it shows once it has read all
  double next_frame = 0;             // no newer frame goes before this moment
  // While a newer frame waits for it to read the last one: since when it
  // has read none of it, and how much of it its socket still held then.
  double unread_since = -1;
  int last_unread = 0;
  double stalled_since = -1;      // when its socket stopped taking bytes
  double last_heard = 0;          // when it came, or last sent anything
  bool waiting_to_write = false;  // EPOLLOUT is in the wait set
  bool dropped = false;
};

// Reads as much from one viewer per pass: a sysop who pastes a screenful
// still gets it through, a flood cannot keep the door from its caller.
constexpr int kReadsPerPass = 4;
// Viewers taken in per pass, for the same reason.
constexpr int kAcceptsPerPass = 8;

}  // namespace

struct MirrorServer::State {
  int dir_fd = -1;
  int listen_fd = -1;
  int epoll_fd = -1;
  pid_t owner = 0;
  std::string name;
  double stall_seconds = kStallSeconds;
  double frame_gap = kFrameGap;
  std::vector<Viewer> viewers;
  std::deque<std::string> keys;
  std::optional<codec::Frame> frame;
  uint64_t generation = 0;
  bool stopped = false;
  bool ending = false;  // the last frames go whatever the gap and the one in flight

  void Accept();
  void ReadFrom(Viewer& viewer);
  void Flush(Viewer& viewer, double now);
  // Whether the viewer has read all it was sent, so the next frame may go:
  // one frame in flight at most. One that reads none of it for the stall
  // limit is dropped.
  bool CaughtUp(Viewer& viewer, double now);
  bool FrameWaits(const Viewer& viewer) const {
    return !viewer.dropped && frame && viewer.sent_generation != generation;
  }
  void SendLastFrames();
  void Drop(Viewer& viewer);
  void EvictSilentLongest();
  void Sweep();
  void Stop();
};

void MirrorServer::State::Accept() {
  Sweep();  // a viewer that went makes room
  for (int i = 0; i < kAcceptsPerPass; ++i) {
    const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors or memory: the socket would stay readable and
        // the door would never sleep. No more viewers, then.
        (void)epoll_ctl(epoll_fd, EPOLL_CTL_DEL, listen_fd, nullptr);
      }
      return;
    }
    // The socket's mode keeps other users out; root may view too.
    if (!PeerMayView(fd)) {
      close(fd);
      continue;
    }
    if (viewers.size() >= static_cast<size_t>(kMaxViewers)) EvictSilentLongest();
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event) != 0) {
      close(fd);
      continue;
    }
    Viewer viewer;
    viewer.fd = fd;
    viewer.last_heard = MonotonicSeconds();
    viewers.push_back(std::move(viewer));
    // A new viewer sees the screen at once, not at the door's next change,
    // and what it typed while connecting counts now.
    Flush(viewers.back(), MonotonicSeconds());
    ReadFrom(viewers.back());
  }
}

void MirrorServer::State::ReadFrom(Viewer& viewer) {
  char buffer[1024];
  for (int i = 0; i < kReadsPerPass && !viewer.dropped; ++i) {
    const ssize_t n = recv(viewer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      Drop(viewer);  // the viewer has gone
      break;
    }
    viewer.last_heard = MonotonicSeconds();
    viewer.reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    std::string body;
    for (;;) {
      const codec::MirrorReader::Next next = viewer.reader.Take(body);
      if (next == codec::MirrorReader::Next::kNothing) break;
      if (next == codec::MirrorReader::Next::kBroken) {
        Drop(viewer);  // no viewer of ours
        break;
      }
      std::string key = codec::DecodeMirrorKey(body);
      if (!key.empty() && keys.size() < kMaxQueuedKeys) keys.push_back(std::move(key));
    }
  }
}

bool MirrorServer::State::CaughtUp(Viewer& viewer, double now) {
  int unread = 0;
  if (ioctl(viewer.fd, SIOCOUTQ, &unread) != 0 || unread <= 0) {
    viewer.unread_since = -1;
    return true;
  }
  // Reading, however slowly, is not stalling: the clock starts again.
  if (viewer.unread_since < 0 || unread < viewer.last_unread) {
    viewer.unread_since = now;
  } else if (now - viewer.unread_since >= stall_seconds) {
    Drop(viewer);  // it stopped reading
    return false;
  }
  viewer.last_unread = unread;
  return false;
}

void MirrorServer::State::Flush(Viewer& viewer, double now) {
  if (viewer.dropped) return;
  size_t written = 0;       // of viewer.out
  bool progressed = false;  // any byte taken in this call
  for (;;) {
    if (written == viewer.out.size()) {
      viewer.out.clear();
      written = 0;
      // The newest screen only: the ones drawn while it was busy, or
      // within the gap, are past.
      if (!FrameWaits(viewer) || (!ending && (now < viewer.next_frame || !CaughtUp(viewer, now))))
        break;
      viewer.out = codec::EncodeMirrorUpdate(viewer.sent ? &*viewer.sent : nullptr, *frame);
      viewer.sent = *frame;
      viewer.sent_generation = generation;
      viewer.next_frame = now + frame_gap;
    }
    const ssize_t n = send(viewer.fd, viewer.out.data() + written, viewer.out.size() - written,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      written += static_cast<size_t>(n);
      progressed = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Drop(viewer);
    return;
  }
  if (viewer.dropped) return;  // it read nothing of its last frame for too long
  viewer.out.erase(0, written);
  if (viewer.out.empty()) {
    viewer.stalled_since = -1;
  } else if (progressed || viewer.stalled_since < 0) {
    viewer.stalled_since = now;
  } else if (now - viewer.stalled_since >= stall_seconds) {
    Drop(viewer);  // it stopped reading
    return;
  }
  const bool want = !viewer.out.empty();
  if (want != viewer.waiting_to_write) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (want ? EPOLLOUT : 0u);
    event.data.fd = viewer.fd;
    if (epoll_ctl(epoll_fd, EPOLL_CTL_MOD, viewer.fd, &event) == 0) viewer.waiting_to_write = want;
  }
}

void MirrorServer::State::Drop(Viewer& viewer) {
  if (viewer.dropped) return;
  viewer.dropped = true;
  (void)epoll_ctl(epoll_fd, EPOLL_CTL_DEL, viewer.fd, nullptr);
  CloseFd(viewer.fd);
}

void MirrorServer::State::EvictSilentLongest() {
  Viewer* silent = nullptr;
  for (Viewer& viewer : viewers) {
    if (!viewer.dropped && (!silent || viewer.last_heard < silent->last_heard)) silent = &viewer;
  }
  if (!silent) return;
  // Told why, if its socket has room; it is hung up on either way.
  const std::string evicted = codec::EncodeMirrorEvicted();
  (void)send(silent->fd, evicted.data(), evicted.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  Drop(*silent);
  Sweep();
}

void MirrorServer::State::Sweep() {
  std::erase_if(viewers, [](const Viewer& v) { return v.dropped; });
}

// The door is ending: the screen it ends on reaches every viewer that
// takes it in time, gap or no gap, so none is left on an older one.
void MirrorServer::State::SendLastFrames() {
  const double give_up = MonotonicSeconds() + kLastFrameSeconds;
  ending = true;
  for (;;) {
    const double now = MonotonicSeconds();
    std::vector<pollfd> waiting;
    for (Viewer& viewer : viewers) {
      Flush(viewer, now);
      if (!viewer.dropped && !viewer.out.empty()) waiting.push_back({viewer.fd, POLLOUT, 0});
    }
    if (waiting.empty() || now >= give_up) return;
    const int ms = std::max(1, static_cast<int>((give_up - now) * 1000.0));
    if (poll(waiting.data(), waiting.size(), ms) < 0 && errno != EINTR) return;
  }
}

void MirrorServer::State::Stop() {
  if (stopped) return;
  stopped = true;
  if (getpid() == owner) SendLastFrames();
  // The name goes before the viewers are hung up on: a viewer that finds
  // it gone knows the door has ended, not dropped it. Only the door that
  // made the socket removes it (not a child it forked).
  if (dir_fd >= 0 && getpid() == owner) (void)unlinkat(dir_fd, name.c_str(), 0);
  for (Viewer& viewer : viewers) CloseFd(viewer.fd);
  viewers.clear();
  CloseFd(listen_fd);
  CloseFd(dir_fd);
  CloseFd(epoll_fd);
}

std::unique_ptr<MirrorServer> MirrorServer::Start(const std::string& directory,
                                                  double stall_seconds, std::string* notice,
                                                  double frame_gap) {
  auto state = std::make_shared<State>();
  state->owner = getpid();
  state->name = MirrorSocketName(static_cast<int>(state->owner));
  state->stall_seconds = stall_seconds;
  state->frame_gap = frame_gap;
  state->dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state->dir_fd < 0) return nullptr;
  auto fail = [&]() -> std::unique_ptr<MirrorServer> {
    CloseFd(state->listen_fd);
    CloseFd(state->epoll_fd);
    CloseFd(state->dir_fd);
    return nullptr;
  };

  // Doors that were killed leave their sockets behind.
  RemoveStaleSockets(state->dir_fd, static_cast<int>(state->owner));
  std::string found;
  const bool free = ClearOwnSocketName(state->dir_fd, state->name, found);
  if (notice) *notice = found;
  if (!free) return fail();

  sockaddr_un address{};
  if (!MirrorSocketAddress(directory, state->dir_fd, state->name, address)) return fail();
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
      listen(state->listen_fd, kMaxViewers * 2) != 0) {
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
  return std::unique_ptr<MirrorServer>(new MirrorServer(std::move(state)));
}

MirrorServer::MirrorServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

MirrorServer::~MirrorServer() {
  Stop();
}

void MirrorServer::Poll() {
  State& s = *state_;
  if (s.stopped) return;
  // One look at what is ready: nothing to do costs one system call.
  epoll_event events[kMaxViewers + 1];
  int ready;
  do {
    ready = epoll_wait(s.epoll_fd, events, kMaxViewers + 1, 0);
  } while (ready < 0 && errno == EINTR);
  const double now = MonotonicSeconds();
  for (int i = 0; i < ready; ++i) {
    const int fd = events[i].data.fd;
    if (fd == s.listen_fd) {
      s.Accept();
      continue;
    }
    for (Viewer& viewer : s.viewers) {
      if (viewer.fd != fd || viewer.dropped) continue;
      if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) s.ReadFrom(viewer);
      if (events[i].events & EPOLLOUT) s.Flush(viewer, now);
    }
  }
  // A viewer that stalled is found out even while the screen is still, and
  // the newest screen goes on once the gap is over.
  for (Viewer& viewer : s.viewers) {
    if (!viewer.out.empty() || s.FrameWaits(viewer)) s.Flush(viewer, now);
  }
  s.Sweep();
}

void MirrorServer::Present(const codec::Frame& frame) {
  State& s = *state_;
  if (s.stopped) return;
  Poll();
  if (!s.frame || *s.frame != frame) {
    s.frame = frame;
    ++s.generation;
  }
  const double now = MonotonicSeconds();
  for (Viewer& viewer : s.viewers) s.Flush(viewer, now);
  s.Sweep();
}

std::string MirrorServer::ReadKey() {
  State& s = *state_;
  if (s.keys.empty()) Poll();
  if (s.keys.empty()) return {};
  std::string key = std::move(s.keys.front());
  s.keys.pop_front();
  return key;
}

int MirrorServer::WaitFd() const {
  return state_->stopped ? -1 : state_->epoll_fd;
}

double MirrorServer::SecondsUntilLook() const {
  const State& s = *state_;
  if (s.stopped) return kNoDeadline;
  // Keys taken in by a Poll since the door last asked (Present polls) are
  // off the socket already: nothing would wake the wait for them.
  if (!s.keys.empty()) return 0;
  double earliest = kNoDeadline;
  const double now = MonotonicSeconds();
  for (const Viewer& viewer : s.viewers) {
    if (viewer.dropped) continue;
    if (viewer.out.empty()) {
      if (!s.FrameWaits(viewer)) continue;
      // A frame held back by the gap goes when it is over; one that waits
      // for the viewer to read the last is looked at again a gap later
      // (its reading wakes no wait), until it has or has stalled.
      const double gap_over = viewer.unread_since >= 0 ? s.frame_gap : viewer.next_frame - now;
      earliest = std::min(earliest, std::max(gap_over, 0.0));
      continue;
    }
    if (viewer.stalled_since < 0) continue;
    const double until = viewer.stalled_since + s.stall_seconds - now;
    if (until > 0) earliest = std::min(earliest, until);
  }
  return earliest;
}

int MirrorServer::Viewers() const {
  return static_cast<int>(state_->viewers.size());
}

const std::string& MirrorServer::SocketName() const {
  return state_->name;
}

void MirrorServer::Stop() {
  state_->Stop();
}

}  // namespace door::platform
