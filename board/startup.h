// The board's start-up: from the command tail to a door whose line is up.
// Messages before DoorStart reach the local screen only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/codec/ascii.h"

namespace board {

// What the configuration file holds. Missing values read as 0.
struct Config {
  std::string drop_file_path;
  int16_t com_port = 0;
  int16_t com_irq = 0;
};

// What `zindo --help` and `zindo --version` print on standard output, or
// nothing for any other command line: a configuration file is never called
// either, and the door is not started for them.
std::optional<std::string> CommandLineAnswer(const std::vector<std::string>& args);

// The command tail as the configuration path: leading blanks skipped, a-z
// made capitals, trailing blanks kept.
std::string ConfigPathFromTail(const std::string& tail);
Config ReadConfig(const std::string& path);
// a-z to capitals only; other bytes (code page 437 letters too) unchanged.
using door::codec::UpperAscii;

// Runs start-up from the command tail (platform::GetCommandTail) to the
// local debug line; ends the door on every refusal.
void StartUp();

// The session's settings after DOOR.SYS was read, in their fixed order.
void SetDoorOptions(const Config& config);

}  // namespace board
