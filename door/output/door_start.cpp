#include "door/output/door_start.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "door/codec/ascii.h"
#include "door/link/idle_limit.h"
#include "door/output/time_watch.h"
#include "door/platform/line_name.h"
#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/session/debug_log.h"
#include "door/session/door32_sys.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"

namespace door {
namespace {

// The line speeds the door opens the port at, in bits per second, each with
// its UART divisor. Any other (600, or a modem's 14400) is refused at
// start-up as an invalid speed.
constexpr std::array<int32_t, 9> kAcceptedSpeeds = {
    300,     // divisor 384
    1200,    // divisor 96
    2400,    // divisor 48
    4800,    // divisor 24
    9600,    // divisor 12
    19200,   // divisor 6
    38400,   // divisor 3
    57600,   // divisor 2
    115200,  // divisor 1
};

// The hidden switch that shows who made the door library.
constexpr const char* kCreditSwitch = "-KVT LIB";
constexpr const char* kCreditLine = "Zindo door library v2.00, 2026";

bool SpeedAccepted(int32_t speed) {
  for (int32_t accepted : kAcceptedSpeeds) {
    if (speed == accepted) return true;
  }
  return false;
}

// The command tail as the switch test sees it: leading blanks gone, a-z in
// capitals (nothing else changes, so code page 437 letters stay as they are).
std::string SwitchText(const std::string& tail) {
  size_t start = tail.find_first_not_of(' ');
  return codec::UpperAscii(start == std::string::npos ? std::string() : tail.substr(start));
}

// A port the door cannot use is told to the sysop only; the caller's line is
// not there to tell.
void PortErrorOnScreen() {
  auto& screen = platform::Screen();
  screen.NewLine();
  screen.Write("Error Initializing Port!");
  screen.NewLine();
}

[[noreturn]] void PortFailed(const std::string& failure) {
  // A door that went on here would wait for a caller who is not there:
  // the node would stay busy until the sysop noticed. The record names the
  // device and the reason so the sysop can mend the setup.
  PortErrorOnScreen();
  DoorSession.ErrorText = "Error Initializing Port! " + failure + "  ";
  DebugLog();
}

// Under DOOR_LINE=door32 the line comes from DOOR32.SYS, read here for the
// line alone when no reader has read the file: the caller's fields are the
// door's own drop file's.
void TakeDoor32Line() {
  const platform::LineName name =
      platform::ParseLineName(platform::PortDevice(DoorSession.ComPort));
  if (name.kind != platform::LineName::Kind::kDoor32 || platform::GivenDoor32Line()) return;
  const std::optional<platform::Door32Line> line = ReadDoor32Line();
  if (!line) PortFailed("door32: DOOR32.SYS not found");
  platform::SetDoor32Line(*line);
}

// What the machine found for the sysop before the door could say it: on the
// local screen at once, and in DEBUG.MUL for later.
void ShowLocalNotices() {
  const std::vector<std::string> notices = platform::TakeLocalNotices();
  if (notices.empty()) return;
  auto& screen = platform::Screen();
  for (const std::string& notice : notices) {
    screen.NewLine();
    screen.Write(notice);
    screen.NewLine();
    AppendDebugRecord(notice + ".  ");
  }
  platform::Present();
}

// Whether the port names no line at all: no DOOR_LINE, and a port number
// that is no COM port (COM0:, or a DOOR.SYS first line that is no port
// name). A DOOR32.SYS that says the caller is local has said so on purpose.
bool NoLineNamed() {
  return platform::PortDevice(DoorSession.ComPort).empty();
}

// What a hint to the sysop says DOOR_LINE should be for a caller handed
// over on standard input: a socket is a telnet caller's.
std::string LineHint(platform::InputKind input) {
  switch (input) {
    case platform::InputKind::kSocket:
      return "; set DOOR_LINE=telnet:stdio";
    case platform::InputKind::kPipe:
      return "; set DOOR_LINE=stdio";
    case platform::InputKind::kTerminal:
    case platform::InputKind::kOther:
      return "; set DOOR_LINE";
  }
  return "; set DOOR_LINE";
}

// A speed but no line. At a terminal it is the sysop's login at the console,
// as several BBSes write it (COM0: with the console's speed): a local
// session, said nowhere. Otherwise a BBS handed over a caller the door
// cannot find: nobody is there to talk to, but the sysop may be at the
// keyboard, so the session runs as a local one under a remote caller's
// limits (it can never keep the node) and the record says why no caller
// was heard.
void RunWithoutLine() {
  const platform::InputKind input = platform::StandardInputKind();
  const bool at_console = input == platform::InputKind::kTerminal;
  if (!at_console) {
    AppendDebugRecord("No line given for a remote caller at " +
                      std::to_string(DoorSession.PortSpeed) + " baud (port " +
                      std::to_string(DoorSession.ComPort) + " names none" + LineHint(input) +
                      "): running as a local session.  ");
  }
  // The idle limit is settled for who is there: none for the sysop's own
  // session, a call's for a caller handed over unheard.
  DoorSession.LocalOnly = at_console ? -1 : 0;
  SettleIdleLimit();
  DoorSession.LocalOnly = -1;
  platform::NoLineOpened();
}

}  // namespace

void DoorStart() {
  if (SwitchText(platform::GetCommandTail()).find(kCreditSwitch) != std::string::npos) {
    // Local screen only, even for a remote caller: nothing goes to the line.
    auto& screen = platform::Screen();
    screen.ClearAll();
    screen.NewLine();
    screen.NewLine();
    screen.Write(kCreditLine);
    screen.NewLine();
    DoorShutdown();
  }

  ShowLocalNotices();

  if (DoorSession.PortSpeed == 0) {
    DoorSession.LocalOnly = -1;
    platform::NoLineOpened();
    SettleIdleLimit();
    return;
  }

  TakeDoor32Line();
  // A speed is a setting of a terminal device only; on a socket or a pipe
  // it means nothing, and a BBS's telnet mode may write any figure there.
  if (!SpeedAccepted(DoorSession.PortSpeed) &&
      (DoorSession.PortSpeed < 0 || platform::LineSetsSpeed(DoorSession.ComPort))) {
    PortErrorOnScreen();
    DoorSession.ErrorText = "Invalid Baudrate Error!  ";
    DebugLog();
  }

  if (NoLineNamed()) {
    RunWithoutLine();
    return;
  }
  // Output that waits for a caller who stopped reading still meets the
  // limits.
  platform::SetLineStallCheck(&LineStalled);
  const platform::LineOpened opened =
      platform::Line().OpenPort({.port = DoorSession.ComPort,
                                 .irq = DoorSession.ComIrq,
                                 .data_bits = DoorSession.DataBits,
                                 .parity = DoorSession.Parity,
                                 .speed = DoorSession.PortSpeed,
                                 .flow_control = DoorSession.FlowControl,
                                 .use_fossil = DoorSession.UseFossil});
  if (opened.irq) DoorSession.ComIrq = *opened.irq;
  if (!opened.failure.empty()) PortFailed(opened.failure);

  DoorSession.PortState = "OPEN";
  DoorSession.LocalOnly = 0;
  platform::Line().SetCarrierMode(1);
  SettleIdleLimit();
}

}  // namespace door
