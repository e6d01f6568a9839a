/*
 * Reads a plain file or a directory's names into memory under a limit set by the caller, and hands
 * failures back as text. ReadWholeFile leaves the checks on the name to OpenPlainFile, sizes its
 * buffer from fstat, then loops on ReadSome until the end is seen. ListDirectory walks readdir,
 * gives up at the first name past its limit and sorts the rest. Both clear the output first and
 * leave nothing partial in it after a failure.
 */
#include "door/platform/file_contents.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "door/platform/read_some.h"

namespace door::platform {
namespace {

std::string Failure(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

std::string TooBig(const std::string& path, size_t max_bytes) {
  return path + ": bigger than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

std::string ReadWholeFile(const std::string& path, size_t max_bytes, std::string& contents,
                          LinkAtName links) {
  contents.clear();
  std::string error;
  const FileHandle file = OpenPlainFile(path, OpenFor::kRead, false, 0, error, links);
  if (!file) return error;
  struct stat st {};
  if (fstat(file.fd(), &st) != 0) return Failure(path, errno);
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_bytes) {
    return TooBig(path, max_bytes);
  }
  // The size is only a hint: the file may grow while it is read, and the
  // bound holds whatever it does.
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      // Full to the size it had: one byte more tells the end of the file
      // from a file that grew, before the buffer grows for nothing.
      char extra;
      const ReadResult got = ReadSome(file.fd(), &extra, 1);
      if (got.kind == ReadResult::kEnded) break;
      if (got.kind != ReadResult::kBytes) return Failure(path, got.error);
      if (have >= max_bytes) return TooBig(path, max_bytes);
      // `have` equals the old size and is below `max_bytes`, so the buffer does grow and the write
      // at `have` stays inside it. With 3000 bytes read and a limit of 5000, doubling gives 6000,
      // cut to 5000.
      bytes.resize(std::min(max_bytes, std::max<size_t>(bytes.size() * 2, 4096)));
      bytes[have++] = extra;
      continue;
    }
    const ReadResult got = ReadSome(file.fd(), bytes.data() + have, bytes.size() - have);
    if (got.kind == ReadResult::kEnded) break;
    if (got.kind != ReadResult::kBytes) return Failure(path, got.error);
    have += got.bytes;
  }
  // Drops the unread tail left when the file shrank or the last growth was not filled.
  bytes.resize(have);
  contents = std::move(bytes);
  return {};
}

std::string ListDirectory(const std::string& directory, size_t max_names,
                          std::vector<std::string>& names) {
  names.clear();
  const std::string shown = directory.empty() ? "." : directory;
  DIR* d = opendir(shown.c_str());
  if (!d) return Failure(shown, errno);
  std::string error;
  // readdir returns null both at the end and on failure; only an errno zeroed beforehand tells
  // them apart.
  errno = 0;
  while (const dirent* entry = readdir(d)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (names.size() == max_names) {
      error = shown + ": more than " + std::to_string(max_names) + " names";
      break;
    }
    names.emplace_back(entry->d_name);
    errno = 0;
  }
  // Looked at before closedir, which may change errno.
  if (error.empty() && errno != 0) error = Failure(shown, errno);
  closedir(d);
  if (!error.empty()) {
    names.clear();
    return error;
  }
  std::sort(names.begin(), names.end());
  return {};
}

}  // namespace door::platform
