// Root at work in a directory another user owns: the process becomes that
// user, so it can be made to read or write nothing the owner could not.
// It changes the identity only; it reads and writes no file.
#pragma once

#include <string>

namespace door::platform {

// When the effective user is root and `directory` ("" for the current one)
// belongs to another user, takes that user's identity for good: the
// supplementary groups become the user's (none for a uid without an
// account), then the group the directory's group, then every user id the
// owner's, each step checked, and root's identity must be beyond reach
// afterwards. Otherwise changes nothing. Returns the failure, naming the
// directory and the step; empty when done or not needed. A caller that
// gets a failure must end: going on would be going on as root.
std::string BecomeDirectoryOwner(const std::string& directory);

}  // namespace door::platform
