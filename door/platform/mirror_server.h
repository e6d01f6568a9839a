// The door's end of its mirror: the listening socket and its viewers
// (zindo-watch). Sends each viewer the local screen when it changes and
// takes the viewers' keys as local keys. Nothing here may ever block the
// door or end a caller's session: a viewer that stalls or misbehaves is
// dropped, and a socket that cannot be made means no viewer. Everything
// happens inside Present and ReadKey (and Poll), so the door needs no thread.
// About 400 lines with its source: a viewer's whole life (taken in, read,
// written to, stalled, evicted, dropped) works on one state record.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "door/codec/screen.h"
#include "door/platform/keyboard.h"
#include "door/platform/machine.h"

namespace door::platform {

class MirrorServer : public Display, public Keyboard {
 public:
  // Viewers at once, at the most. One more who comes takes the place of the one that
  // has been silent longest (typed nothing since it came, or for longest),
  // so viewers that connect and do nothing never keep the sysop out.
  static constexpr int kMaxViewers = 4;
  // A viewer whose socket takes no byte of a waiting frame for this long
  // has stopped reading, and is dropped.
  static constexpr double kStallSeconds = 5.0;
  // Keys typed by viewers and not yet read by the door; later ones are lost.
  static constexpr size_t kMaxQueuedKeys = 256;
  // While the screen keeps changing (art scrolling by), a viewer is sent a
  // screen at most this often: the sysop sees no more, and a screen sent
  // for every change would cost the caller's output its speed. The newest
  // screen always follows once the gap is over.
  static constexpr double kFrameGap = 0.02;
  // At the door's end, the newest screen waits this long at most for
  // viewers that have not taken it yet.
  static constexpr double kLastFrameSeconds = 0.5;

  // Listens in `directory` as zindo-<pid>.watch (mode 0600), first removing
  // the sockets that doors no longer alive left there. Whatever else is at
  // the door's own name is no socket of this door: a link or a socket is
  // removed; anything else stays, and the door has no viewers. Either is
  // said in `notice` (when given) for the sysop's screen. The socket goes
  // away at Stop and on every way out of the process. nullptr when the
  // socket cannot be made.
  // `frame_gap` is kFrameGap but in tests.
  static std::unique_ptr<MirrorServer> Start(const std::string& directory = ".",
                                             double stall_seconds = kStallSeconds,
                                             std::string* notice = nullptr,
                                             double frame_gap = kFrameGap);
  ~MirrorServer() override;
  MirrorServer(const MirrorServer&) = delete;
  MirrorServer& operator=(const MirrorServer&) = delete;

  // Sends every viewer that has not got it the frame, as far as its socket
  // takes it now, as the changes from the one it was sent before. A viewer
  // still busy with an earlier frame, or sent one less than kFrameGap ago,
  // gets only the newest one when it is done (one frame in flight at most).
  void Present(const codec::Frame& frame) override;
  // The next key a viewer typed, or empty.
  std::string ReadKey() override;
  // Readable when a viewer comes, types or goes, or can take more of a
  // waiting frame.
  int WaitFd() const override;
  // The moment a viewer that is taking no byte of its frame is dropped, or
  // the newest frame that waits for the gap goes out.
  double SecondsUntilLook() const override;
  // Takes in new viewers and what they typed, and sends waiting frames on.
  void Poll();
  int Viewers() const;
  const std::string& SocketName() const;
  // Gives every viewer the newest screen (within kLastFrameSeconds), hangs
  // up on them and removes the socket; safe to call again.
  void Stop();

 private:
  struct State;
  explicit MirrorServer(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace door::platform
