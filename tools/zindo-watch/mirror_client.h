// zindo-watch's end of a door's mirror: connected only to the door it named
// (door/platform/mirror_socket.h checks who serves the socket), it takes
// the frames the door sends and sends the sysop's keys back.
#pragma once

#include <memory>
#include <string>

#include "door/platform/mirror_protocol.h"
#include "door/platform/screen.h"

namespace zindo_watch {

class MirrorClient {
 public:
  // Connects to door `pid` in `directory`; nullptr, with the reason in
  // `error`, when it cannot, or when the socket's server is not that door
  // run by this user or by root (nothing is read or sent then).
  static std::unique_ptr<MirrorClient> Connect(const std::string& directory, int pid,
                                               std::string& error);
  ~MirrorClient();
  MirrorClient(const MirrorClient&) = delete;
  MirrorClient& operator=(const MirrorClient&) = delete;

  enum class Got { kNothing, kFrame, kBusy, kEvicted, kEnded };
  // Reads what the door sent, without blocking. kFrame puts the newest frame
  // in `frame`; kEnded once the door has hung up (or sent garbage) and every
  // frame before that has been taken.
  Got Read(door::platform::Frame& frame);
  // false when the door has gone.
  bool SendKey(const std::string& key);
  // Sleeps until the door sends something, `other_fd` (or -1) is readable,
  // or `seconds` have passed.
  void Wait(int other_fd, double seconds) const;

 private:
  explicit MirrorClient(int fd) : fd_(fd) {}
  int fd_;
  door::platform::MirrorReader reader_{door::platform::kMirrorMaxBody};
  bool ended_ = false;
};

}  // namespace zindo_watch
