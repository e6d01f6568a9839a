#include <cstdio>
#include <string>
#include <vector>

#include "board/startup.h"
#include "board/zindo.h"
#include "door/platform/directory_owner.h"

int main(int argc, char** argv) {
  // Asked by hand, before anything of the door: the usage or the version.
  if (auto answer = board::CommandLineAnswer({argv + 1, argv + argc})) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  // Root in a node directory of another user's works as that user before it
  // touches a file there, so the files there can aim it at nothing that
  // user could not reach. Never on as root when that fails.
  if (const std::string error = door::platform::BecomeDirectoryOwner(""); !error.empty()) {
    std::fprintf(stderr, "zindo: %s; the door does not run\n", error.c_str());
    return 0;  // the door's exit code is always 0
  }
  return board::Run(argc, argv);
}
