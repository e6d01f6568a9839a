// The console output device of a unit test: every byte kept.
#pragma once

#include <string>
#include <string_view>

#include "door/platform/console_device.h"

namespace door::testing {

class CapturedConsole : public platform::ConsoleDevice {
 public:
  void Write(std::string_view bytes) override { written.append(bytes); }
  std::string written;
};

}  // namespace door::testing
