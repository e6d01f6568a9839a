#include "door/output/text_output.h"

#include <string_view>

#include "door/codec/coded_text.h"
#include "door/output/colors.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {
namespace {

// A colour that shows on blanks (a background, or blink) ends with its line,
// on both screens. A VT-family terminal fills the row a line end scrolls in
// with the current background, and the next line's centring blanks would be
// printed in it: the caller would see that colour in cells the door never
// meant to colour. From here on both sides are grey on black.
void EndColorAtLineEnd(const Sinks& out, codec::LocalScreen& screen) {
  if (!out.Ansi()) return;
  if (!ColorShowsOnBlanks(static_cast<int16_t>(screen.Fore()), static_cast<int16_t>(screen.Back())))
    return;
  out.ToCaller(AnsiColor(7, 0));
  screen.SetColor(7, 0);
}

}  // namespace

void PrintText(const Sinks& out, std::string_view text) {
  if (!out.CallerHere()) return;
  // The sysop's side gets each piece first and the caller second; for a
  // colour the caller's sequence goes first and the local colour second.
  codec::WalkCodedText(
      text,
      [&out](std::string_view piece) {
        if (piece.empty()) return;
        out.ToSysop(piece, [piece](codec::LocalScreen& screen) { screen.Write(piece); });
        out.TextToCaller(piece);
      },
      [&out](char code) { SetColorCode(out, ColorCodeNumber(code)); });
}

void SetColorCode(const Sinks& out, int16_t number) {
  const ColorPairValue pair = ColorPair(number);
  SetColorPair(out, pair.fore, pair.back);
}

void SetColorPair(const Sinks& out, int16_t fore, int16_t back) {
  if (!out.Ansi()) return;
  out.SendThenDraw(AnsiColor(fore, back),
                   [fore, back](codec::LocalScreen& screen) { screen.SetColor(fore, back); });
}

void NewLine(const Sinks& out) {
  out.DrawThenSend("\r", [&out](codec::LocalScreen& screen) {
    EndColorAtLineEnd(out, screen);
    screen.NewLine();
  });
  out.DrawThenSend("\n", [](codec::LocalScreen&) {});
}

void PrintText(const std::string& text) {
  PrintText(Sinks::Door(), text);
}

void PrintDirect(const std::string& text) {
  PrintText(Sinks::DoorScreen(), text);
}

void PrintConsole(const std::string& text) {
  PrintText(Sinks::DoorConsole(), text);
}

void NewLine() {
  NewLine(Sinks::Door());
}

void NewLines(int16_t count) {
  // 0 and negative counts still end the line once.
  const int times = count > 1 ? count : 1;
  const Sinks out = Sinks::Door();
  for (int i = 0; i < times; ++i) NewLine(out);
}

void Beep() {
  // The caller's bell only: the sysop's speaker stays quiet.
  SendString("\x07");
}

void SendString(const std::string& text) {
  Sinks::Door().ToCaller(text);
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
  SetColorCode(Sinks::DoorScreen(), number);
}

void ConsoleColorCode(int16_t number) {
  SetColorCode(Sinks::DoorConsole(), number);
}

}  // namespace door
