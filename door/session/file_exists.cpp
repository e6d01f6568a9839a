#include "door/session/file_exists.h"

#include <filesystem>
#include <system_error>

#include "door/platform/files.h"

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

}  // namespace door
