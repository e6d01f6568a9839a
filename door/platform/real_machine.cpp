#include "door/platform/real_machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/console_device.h"
#include "door/platform/global_reset.h"
#include "door/platform/line_name.h"
#include "door/platform/local_console.h"
#include "door/platform/machine.h"
#include "door/platform/mirror_server.h"
#include "door/platform/nonblocking_output.h"
#include "door/platform/port_line.h"
#include "door/platform/process.h"
#include "door/platform/terminal.h"

namespace door::platform {
namespace {

// The console device on the sysop's own terminal, or nowhere when the local
// screen lives in memory only. What the terminal does not take now is lost:
// a terminal that stopped reading must not hold the caller.
class DescriptorConsole : public ConsoleDevice {
 public:
  void Write(std::string_view bytes) override {
    if (output) (void)output->Write(bytes);
  }
  NonBlockingOutput* output = nullptr;
};

// The files that a caller's line may be, whatever port the session uses.
// Read before any drop file, and again once BBSDEV.DRP has named the line.
// A DOOR32.SYS line is not known before its file is read, so under
// "door32" the serial port it may name counts, and so do standard input and
// output when they are sockets (the socket it may name; a sysop's terminal
// is never a socket).
std::vector<struct stat> CallerLines() {
  std::vector<struct stat> files;
  auto add_fd = [&files](int fd) {
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0) files.push_back(st);
  };
  auto add_name = [&](const LineName& line) {
    switch (line.kind) {
      case LineName::Kind::kStdio:
        add_fd(STDIN_FILENO);
        add_fd(STDOUT_FILENO);
        return;
      case LineName::Kind::kDescriptor:
        add_fd(line.fd);
        return;
      case LineName::Kind::kDevice: {
        struct stat st {};
        if (stat(line.path.c_str(), &st) == 0) files.push_back(st);
        return;
      }
      case LineName::Kind::kNone:
      case LineName::Kind::kTcp:  // made by the door: never the sysop's terminal
      case LineName::Kind::kDoor32:
      case LineName::Kind::kBad:
        return;
    }
  };
  // The line BBSDEV.DRP names is every port's.
  if (const std::optional<LineName> given = DropFileLineForEveryPort()) {
    add_name(*given);
    return files;
  }
  // Until its reader has named it, standard input and output may be it
  // (type stdio), unless the sysop's DOOR_LINE names the line.
  const char* door_line = std::getenv("DOOR_LINE");
  const char* bbsdev = std::getenv("BBSDEV_DRP");
  if ((!door_line || !*door_line) && bbsdev && *bbsdev) add_name(ParseLineName("stdio"));
  for (int port = 0; port <= 4; ++port) {
    const LineName line = ParseLineName(PortDevice(port));
    if (line.kind != LineName::Kind::kDoor32) {
      add_name(line);
      continue;
    }
    add_name(Door32LineName(Door32Line{1, 0}));
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      struct stat st {};
      if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) files.push_back(st);
    }
  }
  return files;
}

// Whether `fd` reaches one of those files: a terminal by its device,
// anything else by its inode, however it was opened.
bool IsCallerLine(int fd, const std::vector<struct stat>& lines) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  for (const struct stat& line : lines) {
    if (S_ISCHR(st.st_mode) && S_ISCHR(line.st_mode)) {
      if (st.st_rdev == line.st_rdev) return true;
    } else if (st.st_dev == line.st_dev && st.st_ino == line.st_ino) {
      return true;
    }
  }
  return false;
}

// Where the sysop's side of the door lives for the rest of the process.
struct LocalSide {
  std::unique_ptr<SysopTerminal> terminal;
  DescriptorConsole console_device;
  bool own_console_device = false;  // else standard output, as it always was
  std::unique_ptr<MirrorServer> viewers;
  std::unique_ptr<LocalConsole> console;
  // A terminal was kept off (or its keys were) because a line may be on
  // it: the door has not read which line it opens yet.
  bool kept_off_line = false;
};

// `lines`: the files that the caller's line may be, which the sysop's
// terminal keeps off.
void OpenSysopTerminal(LocalSide& side, const std::vector<struct stat>& lines) {
  const char* wanted = std::getenv("DOOR_CONSOLE");
  if (wanted && *wanted) {
    // The sysop names a terminal of their own. One that cannot be opened
    // leaves the screen in memory: the caller's session goes on regardless.
    // Non-blocking, so that neither a serial console without carrier nor one
    // that stopped reading can hold the door up.
    side.own_console_device = true;
    const int fd = open(wanted, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (IsCallerLine(fd, lines)) {
      side.kept_off_line = true;
    } else {
      side.terminal = SysopTerminal::Open(fd, fd);
    }
    if (side.terminal) {
      side.console_device.output = &side.terminal->Output();
    } else {
      close(fd);
    }
    return;
  }
  if (IsCallerLine(STDOUT_FILENO, lines)) {
    // The caller is on standard output: the local screen stays in memory,
    // and the console device must not hand the caller every byte twice.
    side.own_console_device = true;
    side.kept_off_line = true;
    return;
  }
  // Keys are read from standard input only when it is not the caller's.
  const int in = IsCallerLine(STDIN_FILENO, lines) ? -1 : STDIN_FILENO;
  if (in < 0) side.kept_off_line = true;
  side.terminal = SysopTerminal::Open(in, STDOUT_FILENO);
  // The console device's bytes take the same way to the terminal as the
  // screen, so neither can wait on it.
  if (side.terminal) {
    side.console_device.output = &side.terminal->Output();
    side.own_console_device = true;
  }
}

// The local console over the side's terminal and viewers, installed as the
// door's display and keyboard, and the side's console device when it has
// its own (else standard output, as it always was).
void InstallLocalSide(LocalSide& side) {
  InstallConsole(side.own_console_device ? &side.console_device : nullptr);
  InstallDisplay(side.console.get());
  InstallKeyboard(side.console.get());
}

void MakeLocalConsole(LocalSide& side) {
  if (side.terminal || side.viewers) {
    side.console = std::make_unique<LocalConsole>(side.terminal.get(), side.terminal.get(),
                                                  side.viewers.get());
  }
}

// Everything lives until the process ends: the terminal restores itself
// and the mirror socket goes away on the exit path, and the line, should the
// door end without closing it, is handed back as found when it goes.
struct RealMachine {
  LocalSide side;
  bool opened = false;
  std::unique_ptr<CallerLine> line;
};

RealMachine& Real() {
  static RealMachine real;
  return real;
}
const GlobalKept real_kept("the real machine, made once for the process", Real());

// A terminal kept off for fear of a line on it is opened again, kept off
// only the files in `lines` now. The screen drawn so far shows on it at the
// next present.
void ReopenSysopTerminal(const std::vector<struct stat>& lines) {
  LocalSide& side = Real().side;
  if (!side.kept_off_line) return;
  side.kept_off_line = false;
  // Nothing of the side stays installed while it is made again; a terminal
  // drawn on without its keys is given up and opened whole.
  InstallConsole(nullptr);
  InstallDisplay(nullptr);
  InstallKeyboard(nullptr);
  side.console.reset();
  side.console_device.output = nullptr;
  side.own_console_device = false;
  if (side.terminal) side.terminal->Restore();
  side.terminal.reset();
  OpenSysopTerminal(side, lines);
  MakeLocalConsole(side);
  InstallLocalSide(side);
}

// No line is opened: a terminal kept off for fear of a line on it is the
// sysop's screen and keyboard after all (a local login under a BBS that
// sets DOOR_LINE=stdio for every door).
void TakeBackSysopTerminal() {
  ReopenSysopTerminal({});
}

// A drop file has named the line: the terminal is kept off that one alone.
void LookAgainAtSysopTerminal() {
  ReopenSysopTerminal(CallerLines());
}

}  // namespace

void InstallRealMachine() {
  InstallSignalHandlers();
  RealMachine& real = Real();
  LocalSide& side = real.side;
  if (!real.opened) {
    real.opened = true;
    OpenSysopTerminal(side, CallerLines());
    // Every door listens for viewers: it costs nothing until one comes.
    std::string notice;
    side.viewers = MirrorServer::Start(".", MirrorServer::kStallSeconds, &notice);
    if (!notice.empty()) PostLocalNotice(notice);
    MakeLocalConsole(side);
  }
  InstallLocalSide(side);
  InstallNoLineOpened(&TakeBackSysopTerminal);
  InstallLineNamed(&LookAgainAtSysopTerminal);
  // The line decides at each open whether the caller's terminal speaks
  // UTF-8: the drop file that says so is read after this.
  if (!real.line) real.line = MakeCallerLine();
  InstallLine(real.line.get());
}

}  // namespace door::platform
