#include "door/platform/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

namespace door::platform {
namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII letters only: names come from DOS-era files and drop files, and
// bytes above 127 are code page 437, not any locale's letters.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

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
    if (!EqualIgnoringCase(candidate, name)) continue;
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

}  // namespace door::platform
