#include "door/platform/tty_settings.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace door::platform {
namespace {

struct LineSpeed {
  int32_t bps;
  speed_t code;
};

// The speeds a serial line can be set to: those a UART reaches with a whole
// divisor of 115200 that a door may ask for.
constexpr LineSpeed kSpeeds[] = {
    {300, B300},        // divisor 384
    {600, B600},        // divisor 192
    {1200, B1200},      // divisor 96
    {1800, B1800},      // divisor 64
    {2400, B2400},      // divisor 48
    {4800, B4800},      // divisor 24
    {9600, B9600},      // divisor 12
    {19200, B19200},    // divisor 6
    {38400, B38400},    // divisor 3
    {57600, B57600},    // divisor 2
    {115200, B115200},  // divisor 1
};

// Device numbers of pseudo-terminals: the masters (128-135) and slaves
// (136-143, /dev/pts/N) of /dev/ptmx, and the old BSD pairs.
constexpr unsigned kPtyMajorFirst = 128;
constexpr unsigned kPtyMajorLast = 143;
constexpr unsigned kBsdPtyMaster = 2;  // /dev/ptyXX
constexpr unsigned kBsdPtySlave = 3;   // /dev/ttyXX

std::optional<speed_t> SpeedCode(int32_t bps) {
  for (const LineSpeed& speed : kSpeeds) {
    if (speed.bps == bps) return speed.code;
  }
  return std::nullopt;
}

std::string Reason(const std::string& name, int error) {
  return name + ": " + std::strerror(error);
}

int SetAttrs(int fd, const termios& settings) {
  int rc;
  do {
    rc = tcsetattr(fd, TCSANOW, &settings);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

int GetAttrs(int fd, termios& settings) {
  int rc;
  do {
    rc = tcgetattr(fd, &settings);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

const char* OnOff(bool on) {
  return on ? "on" : "off";
}

std::string DataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return "5";
    case CS6:
      return "6";
    case CS7:
      return "7";
    default:
      return "8";
  }
}

std::string ParityOf(tcflag_t cflag) {
  if ((cflag & PARENB) == 0) return "none";
  return (cflag & PARODD) != 0 ? "odd" : "even";
}

// The fields the door asks for, each with how a failure names it: the
// flags it sets or clears, and the value asked, as the sysop reads it.
struct AskedField {
  tcflag_t termios::*flags;
  tcflag_t mask;
  std::string (*shown)(tcflag_t asked);
};

const AskedField kAskedFields[] = {
    {&termios::c_cflag, CSIZE, [](tcflag_t f) { return "data bits " + DataBitsOf(f); }},
    {&termios::c_cflag, PARENB | PARODD, [](tcflag_t f) { return "parity " + ParityOf(f); }},
    {&termios::c_cflag, CSTOPB,
     [](tcflag_t f) { return std::string((f & CSTOPB) != 0 ? "stop bits 2" : "stop bits 1"); }},
    {&termios::c_cflag, CRTSCTS,
     [](tcflag_t f) { return std::string("RTS/CTS ") + OnOff((f & CRTSCTS) != 0); }},
    {&termios::c_cflag, CLOCAL,
     [](tcflag_t f) { return std::string("CLOCAL ") + OnOff((f & CLOCAL) != 0); }},
    {&termios::c_cflag, CREAD,
     [](tcflag_t f) { return std::string("CREAD ") + OnOff((f & CREAD) != 0); }},
    {&termios::c_cflag, HUPCL,
     [](tcflag_t f) { return std::string("HUPCL ") + OnOff((f & HUPCL) != 0); }},
    {&termios::c_iflag, IXON | IXOFF | IXANY,
     [](tcflag_t f) { return std::string("XON/XOFF ") + OnOff((f & IXON) != 0); }},
    {&termios::c_iflag, IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | INPCK,
     [](tcflag_t) { return std::string("raw input"); }},
    {&termios::c_oflag, OPOST, [](tcflag_t) { return std::string("raw output"); }},
    {&termios::c_lflag, ECHO | ECHONL | ICANON | ISIG | IEXTEN,
     [](tcflag_t) { return std::string("raw mode"); }},
};

// The first field asked for that the line did not take, or empty.
std::string Mismatch(const termios& asked, const termios& taken, std::optional<speed_t> speed,
                     int32_t bps) {
  for (const AskedField& field : kAskedFields) {
    if (((asked.*field.flags ^ taken.*field.flags) & field.mask) != 0) {
      return field.shown(asked.*field.flags);
    }
  }
  if (taken.c_cc[VMIN] != asked.c_cc[VMIN]) return "VMIN " + std::to_string(asked.c_cc[VMIN]);
  if (taken.c_cc[VTIME] != asked.c_cc[VTIME]) return "VTIME " + std::to_string(asked.c_cc[VTIME]);
  if ((asked.c_iflag & IXON) != 0 &&
      (taken.c_cc[VSTART] != asked.c_cc[VSTART] || taken.c_cc[VSTOP] != asked.c_cc[VSTOP])) {
    return "XON/XOFF characters";
  }
  if (speed) {
    if (cfgetospeed(&taken) != *speed) return "speed " + std::to_string(bps);
    // An input speed of 0 means "as the output" to the kernel.
    const speed_t in = cfgetispeed(&taken);
    if (in != *speed && in != B0) return "input speed " + std::to_string(bps);
  }
  return {};
}

}  // namespace

bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned number = major(st.st_rdev);
  return (number >= kPtyMajorFirst && number <= kPtyMajorLast) || number == kBsdPtyMaster ||
         number == kBsdPtySlave;
}

void StageRawSettings(termios& settings, int data_bits, int parity, int flow_control,
                      bool modem_lines) {
  // Every byte passes as sent: no echo, no line editing, no signals from
  // the caller's keys, no CR/LF translation either way.
  cfmakeraw(&settings);
  settings.c_cflag &=
      ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL | CLOCAL);
  switch (data_bits) {
    case 5:
      settings.c_cflag |= CS5;
      break;
    case 6:
      settings.c_cflag |= CS6;
      break;
    case 7:
      settings.c_cflag |= CS7;
      break;
    default:
      settings.c_cflag |= CS8;
      break;
  }
  if (parity == 1) settings.c_cflag |= PARENB | PARODD;
  if (parity == 2) settings.c_cflag |= PARENB;
  settings.c_cflag |= CREAD;
  // Without modem lines there is no DCD to wait for; with them, a dropped
  // DCD must hang the line up so the door hears of it.
  if (!modem_lines) settings.c_cflag |= CLOCAL;
  if (flow_control == 2 || flow_control == 3) settings.c_cflag |= CRTSCTS;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  if (flow_control == 1 || flow_control == 3) {
    settings.c_iflag |= IXON | IXOFF;
    settings.c_cc[VSTART] = 0x11;  // XON, Ctrl-Q
    settings.c_cc[VSTOP] = 0x13;   // XOFF, Ctrl-S
  }
  // A read returns at once with what is there.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
}

std::string SaveTtySettings(int fd, const std::string& name, termios& original) {
  if (GetAttrs(fd, original) != 0) return Reason(name, errno);
  return {};
}

std::string ApplyRawSettings(int fd, const std::string& name, const termios& original,
                             const LineRequest& request, bool modem_lines) {
  termios raw = original;
  StageRawSettings(raw, request.data_bits, request.parity, request.flow_control, modem_lines);
  std::optional<speed_t> code;
  if (request.speed != 0) {
    code = SpeedCode(request.speed);
    if (!code) return name + ": speed " + std::to_string(request.speed) + " is not supported";
    cfsetispeed(&raw, *code);
    cfsetospeed(&raw, *code);
  }
  if (SetAttrs(fd, raw) != 0) return Reason(name, errno);
  // tcsetattr succeeds when any part was taken: read back what the line got.
  termios taken{};
  if (GetAttrs(fd, taken) != 0) return Reason(name, errno);
  const std::string mismatch = Mismatch(raw, taken, code, request.speed);
  if (!mismatch.empty()) return name + ": " + mismatch + " was not taken";
  return {};
}

void RestoreTtySettings(int fd, const termios& original) {
  termios back = original;
  back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  (void)SetAttrs(fd, back);
}

}  // namespace door::platform
