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

struct DoorSessionRecord {
  int32_t SecondsLeft = 0;
  int32_t EndTime = 0;
  FixedText<30> UserName;
  FixedText<40> RealName;
  int16_t SecurityLevel = 0;
  int16_t Downloads = 0;
  int16_t Uploads = 0;
  int16_t UserAge = 0;
  int16_t UserSex = 0;
  int16_t Luseransi = 0;
  FixedText<40> BbsName;
  FixedText<40> SysopName;
  int16_t NodeNumber = 0;
  int32_t BaudRate = 0;
  int32_t DteRate = 0;
  int16_t ScreenColumns = 0;
  int16_t ScreenLines = 0;
  int16_t DropPort = 0;
  int16_t StatusFore = 0;
  int16_t StatusBack = 0;
  int32_t PortSpeed = 0;
  int16_t LocalOnly = 0;
  int16_t Parity = 0;
  int16_t TrapErrors = 0;
  std::string ErrorText;
  std::string ProgramName;
  int16_t DirectVideo = 0;
  int16_t ComPort = 0;
  int16_t FlowControl = 0;
  int16_t UseFossil = 0;
  int16_t ComIrq = 0;
  int16_t DataBits = 0;
  std::string PortState;
  std::string PausePrompt;
  int16_t AnsiOn = 0;
  int16_t StatusLineOn = 0;
  int16_t FunctionKeysOn = 0;
  int16_t FunctionKey = 0;
  int16_t CarrierWatchOff = 0;
};

inline DoorSessionRecord DoorSession;
// Beside the record, so every program that has the record has its reset.
inline const platform::GlobalReset kDoorSessionReset(
    "DoorSession", [] { DoorSession = DoorSessionRecord{}; }, DoorSession);

}  // namespace door
