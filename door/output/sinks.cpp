#include "door/output/sinks.h"

#include <cstddef>
#include <cstdint>

#include "door/codec/coded_text.h"
#include "door/link/carrier_watch.h"
#include "door/output/colors.h"
#include "door/platform/machine.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"

namespace door {
namespace {

// A byte that cannot go out after this many tries means the line is gone
// for good; the driver gives up at once without carrier, so this stays fast.
constexpr int kSendTries = 100;

// One byte for the caller whose carrier check has passed: its tries, and the
// end of the door when none of them gets it out.
void SendCheckedByte(char byte) {
  for (int attempt = 0; attempt < kSendTries; ++attempt) {
    if (platform::Line().SendByte(static_cast<uint8_t>(byte))) return;
  }
  // The caller would never see the message; it is for the sysop and the log.
  DoorSession.ErrorText = "Error Writing Character to Com Port.  ";
  platform::Screen().Write(DoorSession.ErrorText);
  platform::Screen().NewLine();
  DebugLog();
}

// Bytes for the caller, the only place where runs of bytes meet the driver.
// The same as SendOneByte for each byte in turn, but the driver takes the
// run in one call: the carrier check of the first byte answers for the bytes
// after it as long as the driver, which refuses every byte without carrier,
// takes them. The byte it stops before goes the long way, with its own
// check and its tries, and the run goes on after it.
void SendView(std::string_view bytes) {
  if (DoorSession.LocalOnly != 0) return;
  while (!bytes.empty()) {
    if (CarrierCheck(DoorSession.TrapErrors) == 0) {
      bytes.remove_prefix(1);  // a resumed carrier loss: this byte is dropped
      continue;
    }
    const size_t taken = platform::Line().SendBytes(bytes);
    if (taken >= bytes.size()) return;
    if (taken == 0) {
      SendCheckedByte(bytes.front());
      bytes.remove_prefix(1);
    } else {
      bytes.remove_prefix(taken);  // the byte refused gets its own check first
    }
  }
}

// What an ANSI caller's terminal gets where the door clears the screen with
// a form feed: VT-family terminals take a form feed for a line feed, so it
// gets "clear" and "home" instead. The sysop's screen still clears on the
// form feed itself.
constexpr std::string_view kAnsiClear = "\x1b[2J\x1b[H";

}  // namespace

Sinks Sinks::Door() {
  return DoorSession.DirectVideo != 0 ? DoorScreen() : DoorConsole();
}

Sinks Sinks::DoorScreen() {
  return Sinks(true, &platform::Screen(), &AnsiEmulator, DoorSession.AnsiOn != 0,
               DoorSession.StatusLineOn != 0);
}

Sinks Sinks::DoorConsole() {
  return Sinks(true, nullptr, nullptr, DoorSession.AnsiOn != 0, DoorSession.StatusLineOn != 0);
}

Sinks Sinks::ScreenOnly(codec::LocalScreen& screen, AnsiState& ansi, bool status_line_on) {
  return Sinks(false, &screen, &ansi, true, status_line_on);
}

bool Sinks::CallerHere() const {
  return !door_caller_ || CarrierCheck(DoorSession.TrapErrors) != 0;
}

void Sinks::ToCaller(std::string_view bytes) const {
  if (door_caller_) SendView(bytes);
}

void Sinks::TextToCaller(std::string_view text) const {
  if (!door_caller_) return;
  if (!ansi_on_) {
    SendView(text);
    return;
  }
  for (size_t ff; (ff = text.find('\x0c')) != std::string_view::npos;) {
    SendView(text.substr(0, ff));
    SendView(kAnsiClear);
    text.remove_prefix(ff + 1);
  }
  SendView(text);
}

void Sinks::ToConsole(std::string_view bytes) const {
  if (!bytes.empty()) platform::Console().Write(bytes);
}

void Sinks::PrintToConsole(std::string_view bytes) const {
  if (!CallerHere()) return;
  // Printed text: a Ctrl-C in the bytes is a colour code here too.
  codec::WalkCodedText(
      bytes,
      [this](std::string_view piece) {
        ToConsole(piece);
        TextToCaller(piece);
      },
      [this](char code) {
        if (!ansi_on_) return;
        const codec::ColorPairValue pair = codec::CodeColor(code);
        PrintToConsole(AnsiColor(pair.fore, pair.back));
      });
}

void SendOneByte(char byte) {
  if (DoorSession.LocalOnly != 0) return;
  if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
  SendCheckedByte(byte);
}

}  // namespace door
