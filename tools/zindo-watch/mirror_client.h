// zindo-watch's end of a door's mirror: connected only to the door it named
// (door/platform/mirror_socket.h checks who serves the socket), it takes
// the frames the door sends and sends the sysop's keys back.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "door/codec/mirror_protocol.h"
#include "door/codec/screen.h"
#include "door/platform/files.h"

namespace zindo_watch {

class MirrorClient {
 public:
  // Connects to door `pid` in `directory`; nullptr, with the reason in
  // `error`, when it cannot, or when the socket's server is not that door
  // run by this user or by root (nothing is read or sent then).
  static std::unique_ptr<MirrorClient> Connect(const std::string& directory, int pid,
                                               std::string& error);
  MirrorClient(const MirrorClient&) = delete;
  MirrorClient& operator=(const MirrorClient&) = delete;

  enum class Got { kNothing, kFrame, kEvicted, kDropped, kEnded };
  // Reads what the door sent, without blocking. kFrame puts the newest frame
  // in `frame` (whole frames and the changes to them, applied in order). Once the door has hung up
  // and every frame before that has been taken: kEvicted when it said a newer viewer took this
  // one's place, kDropped when it still runs (it hung up on a viewer that stopped reading), kEnded
  // when it has ended (or sent garbage).
  Got Read(door::codec::Frame& frame);
  // false when the door has hung up (or takes no key for 2 seconds); Read
  // then says why.
  bool SendKey(const std::string& key);
  // Sleeps until the door sends something, `other_fd` (or -1) is readable,
  // `room_fd` (or -1) is writable, a signal of process.h's comes, or
  // `seconds` have passed.
  void Wait(int other_fd, double seconds, int room_fd = -1) const;

 private:
  MirrorClient(int fd, std::string directory, int pid)
      : socket_(fd), directory_(std::move(directory)), pid_(pid) {}
  int fd() const { return socket_.fd(); }
  // Why the door hung up, once it has: asked once, then kept.
  Got HungUp();
  door::platform::FileHandle socket_;
  std::string directory_;
  int pid_;
  door::codec::MirrorReader reader_{door::codec::kMirrorMaxBody};
  door::codec::Frame screen_;  // the door's screen as sent so far
  bool have_screen_ = false;
  bool ended_ = false;
  Got end_ = Got::kNothing;  // kEvicted, kDropped or kEnded once known
};

}  // namespace zindo_watch
