#include "board/startup.h"

#include <cstdlib>

#include "board/version.h"
#include "door/codec/number_text.h"
#include "door/codec/rounding.h"
#include "door/output/door_start.h"
#include "door/output/text_output.h"
#include "door/platform/machine.h"
#include "door/platform/process.h"
#include "door/session/bbsdev_drp.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"
#include "door/session/door_sys.h"
#include "door/session/end_time.h"
#include "door/session/file_exists.h"
#include "door/session/leading_number.h"
#include "door/session/text_lines.h"

namespace board {
namespace {

using door::DoorSession;

// The configuration file is three values; a hand-edited one with a long
// comment after them costs no more than this.
constexpr size_t kConfigLinesRead = 64;

// Every setting the door reads from its environment. Each line fits the
// local screen's 80 columns without wrapping.
constexpr const char* kUsage[] = {
    "",
    "usage: zindo CONFIGPATH   (run in the node directory that holds DOOR.SYS)",
    "       zindo --help       this text; zindo --version: the version",
    "  DOOR_LINE             line for any port, COM0: too: a tty's path, stdio,",
    "                        fd:N, tcp:HOST:PORT or door32; telnet: before any",
    "                        but door32 (telnet:stdio) speaks telnet on it",
    "  DOOR_COM1..DOOR_COM4  line for COM1..COM4 when DOOR_LINE is unset, in any",
    "                        form DOOR_LINE takes (default /dev/ttyS0..3); DOOR_COM1",
    "                        is also the serial port of a DOOR32.SYS comm type 1",
    "  DOOR_CONSOLE          terminal for the local screen; zindo-watch attaches",
    "  DOOR_CHARSET=utf8     the caller's terminal speaks UTF-8",
    "  BBSDEV_DRP=path       the caller's BBSDEV.DRP, read instead of DOOR.SYS; its",
    "                        line and encoding too, unless DOOR_LINE names a line",
    "  DOOR_IDLE_LIMIT=secs  send an idle caller back after that long (300; 0: never)",
    "  DOOR_TELNET_LOG=file  append each window size a telnet client reports",
    "  ZINDO_LOCK_WAIT=secs  how long a save waits for the board's lock (30)",
    "  ZINDO_HTML=file       web page of the board, rewritten after each post",
};

[[noreturn]] void ConfigNotFound(bool show_usage) {
  door::PrintText("Config file not found.");
  if (show_usage) {
    // Called with nothing at all: a sysop trying the program by hand.
    for (const char* line : kUsage) {
      door::NewLine();
      door::PrintText(line);
    }
    // The shell's prompt comes after the text, not at the end of its last line.
    door::NewLine();
  }
  door::platform::Present();
  door::platform::Proc().Exit(0);
  std::abort();  // not reached: the exit above never returns
}

}  // namespace

std::optional<std::string> CommandLineAnswer(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--version") return std::string("zindo ") + kVersion + "\n";
  if (args[0] != "--help") return std::nullopt;
  std::string text;
  // The usage without the blank line that parts it from "Config file not found.".
  for (const char* line : kUsage) {
    if (*line != '\0') text += std::string(line) + "\n";
  }
  return text;
}

std::string ConfigPathFromTail(const std::string& tail) {
  size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return UpperAscii(tail.substr(start));
}

Config ReadConfig(const std::string& path) {
  Config config;
  auto lines = door::ReadTextLines(path, kConfigLinesRead);
  if (lines.empty()) return config;
  config.drop_file_path = lines[0];
  // The two numbers are "the next number in the file", wherever the lines
  // after the path put them: blank lines and separators are skipped.
  int16_t* numbers[] = {&config.com_port, &config.com_irq};
  size_t found = 0;
  for (size_t i = 1; i < lines.size() && found < 2; ++i) {
    const std::string& line = lines[i];
    size_t pos = 0;
    while (found < 2) {
      pos = line.find_first_not_of(" \t,", pos);
      if (pos == std::string::npos) break;
      size_t end = line.find_first_of(" \t,", pos);
      std::string token = line.substr(pos, end == std::string::npos ? end : end - pos);
      *numbers[found++] = door::codec::ToInt16(door::LeadingNumber(token));
      if (end == std::string::npos) break;
      pos = end;
    }
  }
  return config;
}

void SetDoorOptions(const Config& config) {
  DoorSession.ComPort = config.com_port;
  DoorSession.ComIrq = config.com_irq;
  DoorSession.PortSpeed = DoorSession.DteRate;
  // Packages that lock no speed write the letter N on the DTE line, which
  // reads 0: the caller's own speed is then the line's speed.
  if (DoorSession.DteRate == 0 && DoorSession.BaudRate != 0) {
    DoorSession.PortSpeed = DoorSession.BaudRate;
  }
  if (DoorSession.BaudRate == 0) {
    DoorSession.PortSpeed = 0;
    DoorSession.LocalOnly = -1;
  }
  if (DoorSession.DteRate > 2400) DoorSession.FlowControl = 3;
  DoorSession.AnsiOn = DoorSession.Luseransi;
  door::SetEndTime(DoorSession.SecondsLeft);
  DoorSession.ProgramName = std::string(kProgramTitle) + kVersion;
  DoorSession.DirectVideo = -1;
  DoorSession.StatusLineOn = -1;
  DoorSession.ComPort = DoorSession.DropPort;
  DoorSession.UseFossil = 0;
  DoorSession.ErrorText = "";
  DoorSession.Parity = 0;
  DoorSession.DataBits = 8;
}

void StartUp() {
  DoorSession.StatusFore = 14;
  DoorSession.StatusBack = 1;
  door::platform::Screen().ClearAll();
  // Drawn now, so that what the console device writes next stays on the
  // sysop's terminal instead of being painted over by the first full draw.
  door::platform::Present();

  std::string config_path = ConfigPathFromTail(door::platform::GetCommandTail());
  if (config_path.empty()) ConfigNotFound(door::platform::GetCommandTail().empty());
  if (!door::FileExists(config_path)) ConfigNotFound(false);
  Config config = ReadConfig(config_path);

  std::string drop_file = UpperAscii(config.drop_file_path);
  if (drop_file.find("DOOR.SYS") == std::string::npos) {
    door::PrintText("Unsupported drop file, " + drop_file);
    door::NewLine();
    door::PrintText("DOOR.SYS ONLY!");
    door::DoorShutdown();
  }

  // A BBS of today that writes BBSDEV.DRP says where; the configuration
  // file still names DOOR.SYS, as every node's does.
  if (door::BbsdevDrpGiven()) {
    door::ReadBbsdevDrp();
  } else {
    door::ReadDoorSys();
  }
  SetDoorOptions(config);
  door::DoorStart();
  DoorSession.PausePrompt =
      "\x03"
      "5Press (Enter) to continue...";

  auto& screen = door::platform::Screen();
  // Appended in order: GCC 12 at -O3 sees a false overlap in the inserting
  // operator+ (a C string before a temporary string).
  std::string shown = "DEBUG: Luseransi = ";
  shown += door::codec::SignedText(DoorSession.Luseransi);
  shown += ' ';
  screen.Write(shown);
  screen.NewLine();
}

}  // namespace board
