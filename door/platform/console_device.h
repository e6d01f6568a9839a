// The console output device: a byte stream that gets the caller's bytes
// unchanged when the door does not draw the local screen itself.
#pragma once

#include <string>
#include <string_view>

namespace door::platform {

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Standard output, bytes unchanged, as far as it takes them now: a terminal
// or pipe that stops reading loses the caller's bytes rather than holding
// the caller.
class StdoutConsole : public ConsoleDevice {
 public:
  void Write(std::string_view bytes) override;
};

}  // namespace door::platform
