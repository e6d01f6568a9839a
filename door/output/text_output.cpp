#include "door/output/text_output.h"

#include <string_view>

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

// One byte for the caller: its carrier check, then its tries.
void SendOneByte(char byte) {
  if (DoorSession.LocalOnly != 0) return;
  if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
  SendCheckedByte(byte);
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

// A piece of printed text for the caller.
void SendText(std::string_view piece) {
  if (DoorSession.AnsiOn == 0) {
    SendView(piece);
    return;
  }
  for (size_t ff; (ff = piece.find('\x0c')) != std::string_view::npos;) {
    SendView(piece.substr(0, ff));
    SendView(kAnsiClear);
    piece.remove_prefix(ff + 1);
  }
  SendView(piece);
}

// A colour that shows on blanks (a background, or blink) ends with its line,
// on both screens. A VT-family terminal fills the row a line end scrolls in
// with the current background, and the next line's centring blanks would be
// printed in it: the caller would see that colour in cells the door never
// meant to colour. From here on both sides are grey on black.
void EndColorAtLineEnd() {
  if (DoorSession.AnsiOn == 0) return;
  auto& screen = platform::Screen();
  if (!ColorShowsOnBlanks(static_cast<int16_t>(screen.Fore()), static_cast<int16_t>(screen.Back())))
    return;
  SendView(AnsiColor(7, 0));
  screen.SetColor(7, 0);
}

}  // namespace

void PrintText(const std::string& text) {
  if (DoorSession.DirectVideo != 0) {
    PrintDirect(text);
  } else {
    PrintConsole(text);
  }
}

void PrintDirect(const std::string& text) {
  if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
  // The sysop's screen gets each piece first and the caller second; for a
  // colour the caller's sequence goes first and the local colour second.
  codec::WalkCodedText(
      text,
      [](std::string_view piece) {
        platform::Screen().Write(piece);
        SendText(piece);
      },
      [](char code) { SetColorCode(ColorCodeNumber(code)); });
}

void PrintConsole(const std::string& text) {
  if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
  codec::WalkCodedText(
      text,
      [](std::string_view piece) {
        if (piece.empty()) return;
        ConsoleWrite(std::string(piece));
        SendText(piece);
      },
      [](char code) { ConsoleColorCode(ColorCodeNumber(code)); });
}

void NewLine() {
  if (DoorSession.DirectVideo != 0) {
    EndColorAtLineEnd();
    platform::Screen().NewLine();
    SendString("\r");
    SendString("\n");
  } else {
    PrintConsole("\r");
    PrintConsole("\n");
  }
}

void NewLines(int16_t count) {
  // 0 and negative counts still end the line once.
  const int times = count > 1 ? count : 1;
  for (int i = 0; i < times; ++i) NewLine();
}

void Beep() {
  // The caller's bell only: the sysop's speaker stays quiet.
  SendString("\x07");
}

void SendString(const std::string& text) {
  SendView(text);
}

void SendChar(const std::string& c) {
  // Only the first byte counts; an empty string sends nothing.
  if (c.empty()) return;
  SendOneByte(c[0]);
}

void ConsoleWrite(const std::string& text) {
  platform::Console().Write(text);
}

void SetColorCode(int16_t number) {
  if (DoorSession.AnsiOn == 0) return;
  ColorPairValue pair = ColorPair(number);
  SendString(AnsiColor(pair.fore, pair.back));
  platform::Screen().SetColor(pair.fore, pair.back);
}

void ConsoleColorCode(int16_t number) {
  if (DoorSession.AnsiOn == 0) return;
  ColorPairValue pair = ColorPair(number);
  PrintConsole(AnsiColor(pair.fore, pair.back));
}

}  // namespace door
