#include "door/session/delete_file.h"

#include <filesystem>
#include <system_error>

#include "door/platform/file_names.h"

namespace door {

void DeleteFile(const std::string& name) {
  if (name.empty()) return;
  const std::string found = platform::FindFile(name);
  std::error_code error;
  // The name itself, not what a link points at: removing a link removes the
  // link only. A missing name is never created just to be deleted.
  const auto status = std::filesystem::symlink_status(found, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return;
  std::filesystem::remove(found, error);
}

}  // namespace door
