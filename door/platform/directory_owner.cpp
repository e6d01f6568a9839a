#include "door/platform/directory_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace door::platform {
namespace {

// Far more than any account has, and the kernel's own limit in size.
constexpr int kMostGroups = 65536;
// Room for one account's entry of the password database.
constexpr size_t kAccountBytes = 16384;

// The account's supplementary groups with `group` among them, or none for
// a uid that has no account. False when the database cannot say.
bool GroupsOf(uid_t uid, gid_t group, std::vector<gid_t>& groups) {
  groups.clear();
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> bytes(kAccountBytes);
  const int error = getpwuid_r(uid, &entry, bytes.data(), bytes.size(), &found);
  if (error != 0 && error != ENOENT && error != ESRCH) return false;
  if (found == nullptr) return true;
  int count = 32;
  for (int tries = 0; tries < 2; ++tries) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(found->pw_name, group, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      return true;
    }
    if (count <= 0 || count > kMostGroups) return false;
  }
  return false;
}

}  // namespace

std::string BecomeDirectoryOwner(const std::string& directory) {
  if (geteuid() != 0) return {};
  const std::string name = directory.empty() ? "." : directory;
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return name + ": " + std::strerror(errno);
  if (st.st_uid == 0) return {};
  const uid_t uid = st.st_uid;
  const gid_t gid = st.st_gid;
  const std::string failed =
      name + ": owned by uid " + std::to_string(uid) + ", whom root here must become, but ";
  auto step = [&failed](const char* what) {
    return failed + what + " failed: " + std::strerror(errno);
  };
  std::vector<gid_t> groups;
  if (!GroupsOf(uid, gid, groups)) return failed + "the account's groups could not be read";
  // In this order: the groups and the group id can no longer be changed
  // once the user id is not root's.
  if (setgroups(groups.size(), groups.data()) != 0) return step("setgroups");
  if (setgid(gid) != 0) return step("setgid");
  if (setuid(uid) != 0) return step("setuid");
  if (getuid() != uid || geteuid() != uid || getgid() != gid || getegid() != gid) {
    return failed + "the ids did not change";
  }
  if (setuid(0) == 0) return failed + "root's identity could still be taken back";
  return {};
}

}  // namespace door::platform
