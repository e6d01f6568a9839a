#include "tools/zindo-watch/mirror_client.h"

#include <string_view>

#include "door/platform/mirror_socket.h"
#include "door/platform/process.h"
#include "door/platform/read_some.h"
#include "door/platform/write_all.h"

namespace zindo_watch {

using door::codec::MirrorReader;

std::unique_ptr<MirrorClient> MirrorClient::Connect(const std::string& directory, int pid,
                                                    std::string& error) {
  const int fd = door::platform::ConnectToDoor(directory, pid, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<MirrorClient>(new MirrorClient(fd, directory, pid));
}

MirrorClient::Got MirrorClient::Read(door::codec::Frame& frame) {
  bool got_frame = false;
  // Bounded, so a door that draws without pause still lets the viewer's
  // keys through.
  for (int i = 0; i < 16 && !ended_; ++i) {
    char buffer[65536];
    // Never waits: the socket is non-blocking.
    const door::platform::ReadResult got = door::platform::ReadSome(fd(), buffer, sizeof buffer);
    if (got.kind == door::platform::ReadResult::kNotReady) break;
    if (got.kind != door::platform::ReadResult::kBytes) {
      ended_ = true;
      break;
    }
    reader_.Feed(std::string_view(buffer, got.bytes));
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
  if (door::platform::WriteAll(fd(), door::codec::EncodeMirrorKey(key), 2.0)) return true;
  ended_ = true;
  return false;
}

void MirrorClient::Wait(int other_fd, double seconds, int room_fd) const {
  (void)door::platform::SleepUntilReady({fd(), other_fd}, room_fd, seconds);
}

}  // namespace zindo_watch
