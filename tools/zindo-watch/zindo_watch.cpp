// zindo-watch: the sysop's view of a running door from another terminal.
// It shows the door's local screen, status line included, as it changes,
// and the sysop's keys act as the door's local keys. Ctrl-] leaves the door
// running and ends the viewing; it never ends the caller's session itself.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/version.h"
#include "door/codec/screen.h"
#include "door/platform/mirror_socket.h"
#include "door/platform/process.h"
#include "door/platform/terminal.h"
#include "tools/zindo-watch/mirror_client.h"

namespace {

using zindo_watch::MirrorClient;

constexpr char kDetachKey = '\x1d';  // Ctrl-]: the sysop leaves, the door goes on

// On standard error for a wrong call, on standard output when asked for.
void Usage(std::FILE* to = stderr) {
  std::fputs(
      "usage: zindo-watch NODEDIR [PID]   watch the door running in NODEDIR\n"
      "       zindo-watch PID             watch the door with that process id\n"
      "       zindo-watch --help          this text; --version: the version\n"
      "Ctrl-] ends the watch; the door goes on.\n",
      to);
}

// The door to view in `directory`: the only one there, or 0 after saying why not.
int OnlyDoorIn(const std::string& directory) {
  const std::vector<int> pids = door::platform::MirroredDoors(directory);
  if (pids.empty()) {
    std::fprintf(stderr, "zindo-watch: no door is running in %s\n", directory.c_str());
    return 0;
  }
  if (pids.size() > 1) {
    std::fprintf(stderr, "zindo-watch: several doors are running in %s:\n", directory.c_str());
    for (int pid : pids) std::fprintf(stderr, "  %d\n", pid);
    std::fprintf(stderr, "choose one: zindo-watch %s PID\n", directory.c_str());
    return 0;
  }
  return pids.front();
}

enum class End { kDoorEnded, kDetached, kDropped, kEvicted };

// Why the door hung up, as the client found it.
End EndOf(MirrorClient::Got got) {
  switch (got) {
    case MirrorClient::Got::kEvicted:
      return End::kEvicted;
    case MirrorClient::Got::kDropped:
      return End::kDropped;
    case MirrorClient::Got::kNothing:
    case MirrorClient::Got::kFrame:
    case MirrorClient::Got::kEnded:
      return End::kDoorEnded;
  }
  return End::kDoorEnded;
}

// Shows the door's frames and sends it the sysop's keys until one side ends.
End ShowDoor(MirrorClient& client, door::platform::SysopTerminal& terminal) {
  door::codec::Frame frame;
  bool have_frame = false;
  for (;;) {
    // A terminal that closed, or a kill: the viewer ends, the door goes on.
    if (door::platform::HangupSignalled()) return End::kDetached;
    const MirrorClient::Got got = client.Read(frame);
    if (got == MirrorClient::Got::kFrame) {
      have_frame = true;
    } else if (got != MirrorClient::Got::kNothing) {
      return EndOf(got);
    }
    // Every pass, not only for a new frame: a resized terminal is drawn
    // again even while the door's screen stands still.
    if (have_frame) terminal.Present(frame);
    for (std::string key = terminal.ReadKey(); !key.empty(); key = terminal.ReadKey()) {
      if (key.size() == 1 && key[0] == kDetachKey) return End::kDetached;
      if (!client.SendKey(key)) return EndOf(client.Read(frame));
    }
    // Woken by the door, a key, room for the rest of a drawing, SIGWINCH or
    // a hang-up; a lone ESC held back becomes a key at its moment. Nothing
    // else wakes an idle viewer.
    client.Wait(terminal.WaitFd(), terminal.SecondsUntilLook(), terminal.RoomWaitFd());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A node directory is never called either: they are asked by hand.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    Usage(stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("zindo-watch %s\n", board::kVersion);
    return 0;
  }
  if (argc < 2 || argc > 3) {
    Usage();
    return 1;
  }
  std::string directory;
  int pid = 0;
  if (argc == 3) {
    directory = argv[1];
    pid = door::platform::PidOfText(argv[2]);
    if (pid == 0) {
      Usage();
      return 1;
    }
  } else if ((pid = door::platform::PidOfText(argv[1])) != 0) {
    if (!door::platform::WorkingDirectoryOf(pid, directory)) {
      std::fprintf(stderr, "zindo-watch: no process %d that this user may watch\n", pid);
      return 1;
    }
  } else {
    directory = argv[1];
    pid = OnlyDoorIn(directory);
    if (pid == 0) return 1;
  }

  std::string error;
  std::unique_ptr<MirrorClient> client = MirrorClient::Connect(directory, pid, error);
  if (!client) {
    std::fprintf(stderr, "zindo-watch: cannot watch door %d: %s\n", pid, error.c_str());
    return 1;
  }
  // SIGHUP and SIGTERM only set a flag (the loop ends cleanly on it), and a
  // door that goes away mid-send is a failed send, not a killed viewer.
  door::platform::InstallSignalHandlers();
  std::unique_ptr<door::platform::SysopTerminal> terminal = door::platform::SysopTerminal::Open(
      door::platform::kStandardInput, door::platform::kStandardOutput);
  if (!terminal) {
    std::fputs("zindo-watch: standard output is not a terminal\n", stderr);
    return 1;
  }
  const End end = ShowDoor(*client, *terminal);
  door::platform::RestoreAll();
  switch (end) {
    case End::kDoorEnded:
      std::fprintf(stderr, "zindo-watch: door %d has ended\n", pid);
      return 0;
    case End::kDetached:
      std::fprintf(stderr, "zindo-watch: left door %d running\n", pid);
      return 0;
    case End::kDropped:
      std::fprintf(stderr,
                   "zindo-watch: door %d dropped this watcher because it stopped reading; "
                   "the door is still running\n",
                   pid);
      return 0;
    case End::kEvicted:
      std::fprintf(stderr,
                   "zindo-watch: door %d let a new watcher in; this one had been silent longest\n",
                   pid);
      return 0;
  }
  return 0;
}
