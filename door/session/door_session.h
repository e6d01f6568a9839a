// The one record that describes the caller, the line and the door's options.
// Every door operation reads and writes it directly; there is one per process.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "door/platform/global_reset.h"

namespace door {

// A text of exactly N bytes: a longer value is cut, a shorter one filled with
// blanks. It starts as N bytes of code 0, until something is assigned.
template <size_t N>
class FixedText {
 public:
  FixedText() { bytes_.fill('\0'); }
  FixedText(std::string_view value) { Assign(value); }  // NOLINT: assignment is the point
  FixedText& operator=(std::string_view value) {
    Assign(value);
    return *this;
  }
  FixedText& operator=(const std::string& value) { return *this = std::string_view(value); }
  FixedText& operator=(const char* value) { return *this = std::string_view(value); }

  std::string str() const { return std::string(bytes_.data(), N); }
  // The text with its trailing blanks removed.
  std::string Trimmed() const {
    size_t n = N;
    while (n > 0 && bytes_[n - 1] == ' ') --n;
    return std::string(bytes_.data(), n);
  }
  static constexpr size_t size() { return N; }
  char operator[](size_t i) const { return bytes_[i]; }
  bool operator==(const FixedText&) const = default;

 private:
  void Assign(std::string_view value) {
    bytes_.fill(' ');
    std::memcpy(bytes_.data(), value.data(), value.size() < N ? value.size() : N);
  }
  std::array<char, N> bytes_;
};

// The session: the caller's fields, which a drop-file reader fills, and
// the line's and the door's options, which the door program sets before
// DoorStart. Fields a reader does not give keep their start values.
struct DoorSessionRecord {
  // The caller's time left in seconds (SetEndTime, then each TimeCheck).
  int32_t SecondsLeft = 0;
  // The clock's second at which the time limit ends the door.
  int32_t EndTime = 0;
  // The caller's name as the BBS knows it (an alias, maybe).
  FixedText<30> UserName;
  // The caller's real name, where the drop file gives one.
  FixedText<40> RealName;
  // The caller's access level on the BBS.
  int16_t SecurityLevel = 0;
  // The caller's download count, as the drop file gives it.
  int16_t Downloads = 0;
  // The caller's upload count, as the drop file gives it.
  int16_t Uploads = 0;
  // The caller's age in whole years; 0 when the drop file gives none.
  int16_t UserAge = 0;
  // The caller's sex: 1 male, 2 female, 0 not given.
  int16_t UserSex = 0;
  // Nonzero: the caller's terminal takes ANSI (some files write 1, others -1).
  int16_t Luseransi = 0;
  // The BBS's name.
  FixedText<40> BbsName;
  // The sysop's name.
  FixedText<40> SysopName;
  // The node the caller is on.
  int16_t NodeNumber = 0;
  // The caller's connect speed; 0 the sysop at the keyboard.
  int32_t BaudRate = 0;
  // The port's locked speed; 0 when none is given.
  int32_t DteRate = 0;
  // The caller's screen width; 0 when not given.
  int16_t ScreenColumns = 0;
  // The caller's screen length; 0 when not given.
  int16_t ScreenLines = 0;
  // The COM port number the drop file names; 0 local.
  int16_t DropPort = 0;
  // The status line's foreground colour (0-15).
  int16_t StatusFore = 0;
  // The status line's background colour (0-7).
  int16_t StatusBack = 0;
  // The speed DoorStart opens the line at; 0 opens none (the sysop's session).
  int32_t PortSpeed = 0;
  // -1: the sysop's own session, no line (DoorStart sets it); nothing is sent to a caller.
  int16_t LocalOnly = 0;
  // 0 none, 1 odd, 2 even (a serial device only).
  int16_t Parity = 0;
  // Nonzero: a lost carrier (255) and an expired time (254) go to the error handler.
  int16_t TrapErrors = 0;
  // What DebugLog records.
  std::string ErrorText;
  // The door's name on the status line and in DEBUG.MUL.
  std::string ProgramName;
  // Nonzero: the library draws the sysop's screen; 0 the console stream.
  int16_t DirectVideo = 0;
  // The port DoorStart opens: 1-4 (or 3F8h, 2F8h, 3E8h, 2E8h); 0 none.
  int16_t ComPort = 0;
  // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both (a serial device only).
  int16_t FlowControl = 0;
  // Kept for doors that set it; Linux's drivers need none.
  int16_t UseFossil = 0;
  // Kept for doors that set it; Linux's drivers need none.
  int16_t ComIrq = 0;
  // 5-8 (a serial device only; anything else is 8).
  int16_t DataBits = 0;
  // "OPEN" once DoorStart has opened the line, which DoorShutdown then closes.
  std::string PortState;
  // Pause's colour-coded text; empty: the default, kept here once used.
  std::string PausePrompt;
  // Nonzero: colours go to the caller as ANSI sequences.
  int16_t AnsiOn = 0;
  // Nonzero: row 25 of the sysop's screen is the status line.
  int16_t StatusLineOn = 0;
  // Nonzero: the sysop's F1-F10 go to the error handler (253).
  int16_t FunctionKeysOn = 0;
  // The last of F1-F10 the sysop pressed, 1-10; 0 another key.
  int16_t FunctionKey = 0;
  // -1 while SuspendCarrierWatch holds the carrier watch off.
  int16_t CarrierWatchOff = 0;
};

inline DoorSessionRecord DoorSession;
// Beside the record, so every program that has the record has its reset.
inline const platform::GlobalReset kDoorSessionReset(
    "DoorSession", [] { DoorSession = DoorSessionRecord{}; }, DoorSession);

}  // namespace door
