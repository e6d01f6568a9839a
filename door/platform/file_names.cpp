#include "door/platform/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

#include "door/codec/ascii.h"

namespace door::platform {
namespace {

bool NameExists(const std::string& path) {
  struct stat st {};
  // lstat: a name taken by a dangling link is still taken.
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that is `name` without regard to case. When several
// match (NAME.DAT and name.dat side by side), the byte-wise smallest, so the
// choice does not depend on the order the directory lists its entries in.
std::optional<std::string> MatchInDirectory(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(d)) {
    std::string candidate = entry->d_name;
    // ASCII letters only: names come from DOS-era files and drop files.
    if (!codec::EqualIgnoringAsciiCase(candidate, name)) continue;
    if (!best || candidate < *best) best = std::move(candidate);
  }
  closedir(d);
  return best;
}

// `name` as it stands in `dir` ("" for the current directory).
std::string ResolveComponent(const std::string& dir, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return name;
  const std::string where = dir.empty() ? std::string(".") : dir;
  if (NameExists(where + "/" + name)) return name;
  return MatchInDirectory(where, name).value_or(name);
}

}  // namespace

std::string FindFile(const std::string& name) {
  if (name.find('/') != std::string::npos) return ResolvePath(name);
  return ResolveComponent("", name);
}

std::string ResolvePath(const std::string& path) {
  std::string resolved;
  size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    resolved.push_back('/');
    start = 1;
  }
  // Each component is looked up in the directory resolved so far; slashes
  // are kept where they stood, doubled or trailing ones included.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string component = path.substr(start, end - start);
    // The parent of the first relative component is the current directory;
    // of any later one, what has been resolved (its trailing slash dropped,
    // except for the root itself).
    std::string parent = resolved;
    if (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    resolved += ResolveComponent(parent, component);
    if (slash == std::string::npos) break;
    resolved += '/';
    start = slash + 1;
  }
  return resolved;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace door::platform
