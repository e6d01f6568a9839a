#include "door/platform/port_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "door/platform/charset_line.h"
#include "door/platform/device_line.h"
#include "door/platform/line_name.h"
#include "door/platform/telnet_line.h"

namespace door::platform {
namespace {

// The I/O base addresses of COM1 ... COM4; a door may name a port by either.
constexpr int kBaseAddress[4] = {
    0x3F8,  // COM1
    0x2F8,  // COM2
    0x3E8,  // COM3
    0x2E8,  // COM4
};

int ComNumber(int port) {
  if (port >= 1 && port <= 4) return port;
  for (int i = 0; i < 4; ++i) {
    if (port == kBaseAddress[i]) return i + 1;
  }
  return 0;
}

// What PortDevice names a line that BBSDEV.DRP gave by: the line itself is
// the one its reader left, which no name can say (a socket and nothing else).
constexpr const char* kBbsdevLine = "bbsdev";

bool DoorLineSet() {
  const char* line = std::getenv("DOOR_LINE");
  return line && *line;
}

}  // namespace

std::optional<LineName> DropFileLineForEveryPort() {
  if (DoorLineSet()) return std::nullopt;
  return GivenBbsdevLine();
}

namespace {

// The line that a port number names, resolved to what is opened.
LineName PortLine(int port) {
  if (std::optional<LineName> given = DropFileLineForEveryPort()) return *given;
  LineName name = ParseLineName(PortDevice(port));
  if (name.kind == LineName::Kind::kDoor32) {
    const std::optional<Door32Line> given = GivenDoor32Line();
    if (!given) {
      name.kind = LineName::Kind::kBad;
      name.problem = "door32: no DOOR32.SYS was read";
      return name;
    }
    name = Door32LineName(*given);
  }
  return name;
}

// The caller's line for whatever port the door opens: the name is read
// when the port opens, the device made for it, the telnet layer put on it
// when the name asks for one, and the UTF-8 layer over both when the sysop
// or the drop file says the caller's terminal speaks UTF-8. With no line
// open it behaves as port 0 does: nothing waits, sends succeed, the carrier
// is there.
class LineOfPort final : public CallerLine {
 public:
  LineOpened OpenPort(const LineRequest& request) override {
    ClosePort();
    const LineName name = PortLine(request.port);
    if (name.kind == LineName::Kind::kBad) return {name.problem};
    std::unique_ptr<CallerLine> line = MakeDeviceLine(name);
    if (name.telnet) line = MakeTelnetLine(std::move(line));
    if (Utf8CallerWanted()) line = MakeUtf8Line(std::move(line));
    LineOpened opened = line->OpenPort(request);
    if (!opened.failure.empty()) return opened;
    line->SetCarrierMode(carrier_mode_);
    line_ = std::move(line);
    return opened;
  }
  void ClosePort() override {
    if (line_) line_->ClosePort();
    line_.reset();
  }
  bool DataWaiting() override { return line_ && line_->DataWaiting(); }
  uint8_t ReadByte() override { return line_ ? line_->ReadByte() : 0; }
  bool SendByte(uint8_t byte) override { return !line_ || line_->SendByte(byte); }
  size_t SendBytes(std::string_view bytes) override {
    return line_ ? line_->SendBytes(bytes) : bytes.size();
  }
  void SetCarrierMode(int mode) override {
    carrier_mode_ = mode;
    if (line_) line_->SetCarrierMode(mode);
  }
  bool CarrierLost() override { return line_ && line_->CarrierLost(); }
  void SetDtr(int on) override {
    if (line_) line_->SetDtr(on);
  }
  int ModemStatus() override { return line_ ? line_->ModemStatus() : 0; }
  void Flush() override {
    if (line_) line_->Flush();
  }
  int WaitFd() const override { return line_ ? line_->WaitFd() : -1; }
  double SecondsUntilLook() const override {
    return line_ ? line_->SecondsUntilLook() : kNoDeadline;
  }

 private:
  std::unique_ptr<CallerLine> line_;
  int carrier_mode_ = 0;
};

}  // namespace

std::string PortDevice(int port) {
  if (DoorLineSet()) return std::getenv("DOOR_LINE");
  // A door that read BBSDEV.DRP or DOOR32.SYS takes its line from there.
  if (DropFileLineForEveryPort()) return kBbsdevLine;
  if (GivenDoor32Line()) return "door32";
  const int com = ComNumber(port);
  if (com == 0) return {};
  const std::string variable = "DOOR_COM" + std::to_string(com);
  const char* device = std::getenv(variable.c_str());
  if (device && *device) return device;
  return "/dev/ttyS" + std::to_string(com - 1);
}

bool LineSetsSpeed(int port) {
  const LineName name = PortLine(port);
  switch (name.kind) {
    case LineName::Kind::kTcp:
      return false;
    case LineName::Kind::kStdio:
      return isatty(STDIN_FILENO) == 1 || isatty(STDOUT_FILENO) == 1;
    case LineName::Kind::kDescriptor:
      // A descriptor that is not open fails at the open, not here.
      return isatty(name.fd) == 1;
    case LineName::Kind::kDevice:
    case LineName::Kind::kNone:
    case LineName::Kind::kDoor32:
    case LineName::Kind::kBad:
      return true;
  }
  return true;
}

InputKind StandardInputKind() {
  struct stat st {};
  if (isatty(STDIN_FILENO) == 1) return InputKind::kTerminal;
  if (fstat(STDIN_FILENO, &st) != 0) return InputKind::kOther;
  if (S_ISSOCK(st.st_mode)) return InputKind::kSocket;
  if (S_ISFIFO(st.st_mode)) return InputKind::kPipe;
  return InputKind::kOther;
}

std::unique_ptr<CallerLine> MakeCallerLine() {
  return std::make_unique<LineOfPort>();
}

}  // namespace door::platform
