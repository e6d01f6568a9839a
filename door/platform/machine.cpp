#include "door/platform/machine.h"

#include <poll.h>

#include <algorithm>

#include "door/platform/clock.h"
#include "door/platform/global_reset.h"

namespace door::platform {
namespace {

// No line: what the driver does for port 0 (nothing opened, sends succeed,
// the carrier is there).
class NoLine : public CallerLine {
 public:
  LineOpened OpenPort(const LineRequest&) override { return {}; }
  void ClosePort() override {}
  bool DataWaiting() override { return false; }
  uint8_t ReadByte() override { return 0; }
  bool SendByte(uint8_t) override { return true; }
  size_t SendBytes(std::string_view bytes) override { return bytes.size(); }
  void SetCarrierMode(int) override {}
  bool CarrierLost() override { return false; }
  void SetDtr(int) override {}
  int ModemStatus() override { return 0; }
  void Flush() override {}
  int WaitFd() const override { return -1; }
  double SecondsUntilLook() const override { return kNoDeadline; }  // nothing ever comes
};

// The shortest sleep for a moment a device or a source names: a moment a
// hair away on the clock must not turn into a run of empty passes.
constexpr double kShortestNap = 0.001;

// The devices and the screen model are set up before any code runs (constant
// initialisation), so reaching them is a plain load: the door asks for the
// screen and the line several times for every byte it shows.
struct Devices {
  codec::LocalScreen screen;
  NoKeyboard no_keyboard;
  NoLine no_line;
  StdoutConsole stdout_console;
  RealProcess real_process;
  Keyboard* keyboard = &no_keyboard;
  CallerLine* line = &no_line;
  ConsoleDevice* console = &stdout_console;
  Clock* clock = nullptr;
  Process* process = &real_process;
  Display* display = nullptr;
  void (*no_line_opened)() = nullptr;
  void (*line_named)() = nullptr;
  double last_present = -1e300;  // MonotonicSeconds of the last drawing
};

constinit Devices devices;

// The clock of the real machine. Made as the door starts, so its monotonic
// base is the door's start.
SystemClock& TheSystemClock() {
  static SystemClock system_clock;
  return system_clock;
}

}  // namespace

codec::LocalScreen& Screen() {
  return devices.screen;
}
Keyboard& Keys() {
  return *devices.keyboard;
}
CallerLine& Line() {
  return *devices.line;
}
ConsoleDevice& Console() {
  return *devices.console;
}
Clock& Time() {
  return devices.clock ? *devices.clock : TheSystemClock();
}
Process& Proc() {
  return *devices.process;
}

void InstallKeyboard(Keyboard* keyboard) {
  devices.keyboard = keyboard ? keyboard : &devices.no_keyboard;
}
void InstallLine(CallerLine* line) {
  devices.line = line ? line : &devices.no_line;
}
void InstallConsole(ConsoleDevice* console) {
  devices.console = console ? console : &devices.stdout_console;
}
void InstallClock(Clock* clock) {
  devices.clock = clock;
}
void InstallProcess(Process* process) {
  devices.process = process ? process : &devices.real_process;
}
void InstallDisplay(Display* display) {
  devices.display = display;
}

namespace {

std::vector<std::string>& Notices() {
  static std::vector<std::string> notices;
  return notices;
}

// A test's devices go, and the screen is blank again as at power-on.
const GlobalReset devices_reset(
    "devices",
    [] {
      devices.screen.Reset();
      InstallKeyboard(nullptr);
      InstallLine(nullptr);
      InstallConsole(nullptr);
      InstallClock(nullptr);
      InstallProcess(nullptr);
      InstallDisplay(nullptr);
      InstallNoLineOpened(nullptr);
      InstallLineNamed(nullptr);
      devices.last_present = -1e300;
    },
    devices);
const GlobalReset notices_reset(
    "local notices", [] { Notices().clear(); }, Notices());
const GlobalKept clock_kept("the real clock, whose base is the door's start", TheSystemClock());

}  // namespace

void PostLocalNotice(const std::string& text) {
  Notices().push_back(text);
}

std::vector<std::string> TakeLocalNotices() {
  std::vector<std::string> taken = std::move(Notices());
  Notices().clear();
  return taken;
}

void InstallNoLineOpened(void (*take_back)()) {
  devices.no_line_opened = take_back;
}

void NoLineOpened() {
  if (devices.no_line_opened) devices.no_line_opened();
}

void InstallLineNamed(void (*look_again)()) {
  devices.line_named = look_again;
}

void LineNamed() {
  if (devices.line_named) devices.line_named();
}

void Present() {
  if (!devices.display) return;
  devices.display->Present(devices.screen.frame());
  devices.last_present = MonotonicSeconds();
}

void PresentAtMostEvery(double seconds) {
  if (devices.display && MonotonicSeconds() - devices.last_present >= seconds) Present();
}

void Idle(double seconds, int wake_fd) {
  Line().Flush();
  Present();
  const double moment =
      std::min({SecondsToNextDeadline(), Keys().SecondsUntilLook(), Line().SecondsUntilLook()});
  seconds = std::min(seconds, std::max(moment, kShortestNap));
  pollfd fds[4];
  nfds_t n = 0;
  for (int fd : {Keys().WaitFd(), Line().WaitFd()}) {
    if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
  }
  const int room_fd = devices.display ? devices.display->RoomWaitFd() : -1;
  if (room_fd >= 0) fds[n++] = pollfd{room_fd, POLLOUT, 0};
  if (n == 0) {
    Time().Sleep(std::min(seconds, 86400.0));
    return;
  }
  if (wake_fd >= 0) fds[n++] = pollfd{wake_fd, POLLIN, 0};
  // A signal just ends the wait early: the caller's loop checks the carrier
  // next, which is where a SIGHUP is acted on.
  (void)SleepUntilReady(fds, n, seconds);
}

}  // namespace door::platform
