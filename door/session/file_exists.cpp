#include "door/session/file_exists.h"

#include <filesystem>
#include <system_error>

#include "door/platform/files.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/text_lines.h"

namespace door {

int16_t FileExists(const std::string& name) {
  if (name.empty()) return 0;
  std::string found =
      name.find('/') == std::string::npos ? platform::FindFile(name) : platform::ResolvePath(name);
  std::error_code error;
  auto status = std::filesystem::status(found, error);
  // A missing name is only looked at, never created: another node may be
  // about to write that very file.
  if (error || !std::filesystem::is_regular_file(status)) return 0;
  auto length = std::filesystem::file_size(found, error);
  if (error) return 0;
  if (length >= 1) return -1;
  // An empty file counts as missing and is removed, so that whoever makes
  // the file next (the board for its board file) starts from nothing.
  std::filesystem::remove(found, error);
  return 0;
}

void SetEndTime(int32_t seconds) {
  // Not reduced to one day: a limit that runs past midnight lies beyond
  // 86400, where the clock, counting on from the start, still reaches it.
  DoorSession.EndTime =
      ToInt32(platform::Time().SecondsSinceMidnight() + static_cast<double>(seconds));
  DoorSession.SecondsLeft = seconds;
}

}  // namespace door
