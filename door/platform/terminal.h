// The sysop's terminal: the local screen drawn on it and the local keys read
// from it in raw mode without blocking. Its modes and cursor are saved at
// open and restored on every way out. A terminal of any size serves: 80x25
// or larger shows the screen at its top left; fewer rows show the status
// line on the last one and the text rows around the cursor above it; fewer
// columns cut the screen off on the right. A change of size (SIGWINCH, or
// found at the next draw) draws everything again. Drawing never waits: a
// terminal that stops reading gets the rest of a frame when it reads again,
// and only then the newest screen (the frames in between are skipped), so
// the caller is never held up by the sysop's screen.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "door/codec/key_decoder.h"
#include "door/codec/renderer.h"
#include "door/platform/keyboard.h"
#include "door/platform/machine.h"
#include "door/platform/nonblocking_output.h"

namespace door::platform {

class SysopTerminal : public Display, public Keyboard {
 public:
  // in_fd is read for keys, out_fd drawn on; both usually the same terminal.
  // Returns nullptr when out_fd is not a terminal.
  static std::unique_ptr<SysopTerminal> Open(int in_fd, int out_fd);
  ~SysopTerminal() override;

  void Present(const codec::Frame& frame) override;
  std::string ReadKey() override;
  int WaitFd() const override { return in_fd_; }
  // A held lone ESC's end; its descriptor tells of every other key.
  double SecondsUntilLook() const override;
  // The terminal while it has not taken all of a frame.
  int RoomWaitFd() const override;
  // Puts the terminal back as it was found; safe to call more than once.
  void Restore();
  // The non-blocking way to the terminal, for the console device's bytes.
  NonBlockingOutput& Output();

 private:
  SysopTerminal(int in_fd, int out_fd);
  int in_fd_;
  int out_fd_;
  struct Saved;
  std::unique_ptr<Saved> saved_;
  std::optional<codec::Frame> last_;     // what the terminal shows
  std::optional<codec::Frame> drawing_;  // the frame whose rest waits to be written
  codec::View view_;
  codec::KeyDecoder decoder_;
  bool restored_ = false;
};

}  // namespace door::platform
