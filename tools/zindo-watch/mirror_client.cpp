#include "tools/zindo-watch/mirror_client.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "door/platform/mirror_socket.h"
#include "door/platform/process.h"
#include "door/platform/write_all.h"

namespace zindo_watch {

using door::codec::MirrorReader;

std::unique_ptr<MirrorClient> MirrorClient::Connect(const std::string& directory, int pid,
                                                    std::string& error) {
  const int fd = door::platform::ConnectToDoor(directory, pid, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<MirrorClient>(new MirrorClient(fd, directory, pid));
}

MirrorClient::~MirrorClient() {
  if (fd_ >= 0) close(fd_);
}

MirrorClient::Got MirrorClient::Read(door::codec::Frame& frame) {
  bool got_frame = false;
  // Bounded, so a door that draws without pause still lets the viewer's
  // keys through.
  for (int i = 0; i < 16 && !ended_; ++i) {
    char buffer[65536];
    const ssize_t n = read(fd_, buffer, sizeof buffer);  // never waits: non-blocking
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      ended_ = true;
      break;
    }
    reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    std::string body;
    for (;;) {
      const MirrorReader::Next next = reader_.Take(body);
      if (next == MirrorReader::Next::kNothing) break;
      if (next == MirrorReader::Next::kBroken) {
        ended_ = true;
        end_ = Got::kEnded;  // no door of ours
        break;
      }
      if (body[0] == door::codec::kMirrorEvicted) {
        ended_ = true;
        end_ = Got::kEvicted;
        return end_;
      }
      if (door::codec::DecodeMirrorFrame(body, screen_)) {
        have_screen_ = true;
        got_frame = true;
      } else if (have_screen_ && door::codec::ApplyMirrorChanges(body, screen_)) {
        // Changes need the screen they change: none come before a frame.
        got_frame = true;
      }
    }
  }
  if (got_frame) {
    frame = screen_;
    return Got::kFrame;
  }
  return ended_ ? HungUp() : Got::kNothing;
}

MirrorClient::Got MirrorClient::HungUp() {
  ended_ = true;
  if (end_ == Got::kNothing) {
    // The door hangs up on a viewer whose socket took nothing for a while;
    // that viewer had stopped reading, and the door goes on without it.
    end_ = door::platform::DoorStillListening(directory_, pid_) ? Got::kDropped : Got::kEnded;
  }
  return end_;
}

bool MirrorClient::SendKey(const std::string& key) {
  if (ended_) return false;
  if (door::platform::WriteAll(fd_, door::codec::EncodeMirrorKey(key), 2.0)) return true;
  ended_ = true;
  return false;
}

void MirrorClient::Wait(int other_fd, double seconds, int room_fd) const {
  pollfd fds[3] = {{fd_, POLLIN, 0}};
  unsigned long n = 1;
  if (other_fd >= 0) fds[n++] = pollfd{other_fd, POLLIN, 0};
  if (room_fd >= 0) fds[n++] = pollfd{room_fd, POLLOUT, 0};
  (void)door::platform::SleepUntilReady(fds, n, seconds);
}

}  // namespace zindo_watch
