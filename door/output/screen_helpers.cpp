#include "door/output/screen_helpers.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "door/codec/number_text.h"
#include "door/link/carrier_watch.h"
#include "door/output/colors.h"
#include "door/output/sinks.h"
#include "door/output/text_output.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {
namespace {

// The status row; with the status line up, the text area ends one row above.
constexpr int kStatusRow = codec::kScreenRows;
constexpr int kLastTextRow = codec::kScreenRows - 1;

// A frame side longer than any caller's screen is drawn at this length: a
// frame from huge coordinates would otherwise send billions of bytes down the
// line and hold the caller for hours.
constexpr int32_t kMostFrameSide = 255;

// How long each character of a slowly typed text waits: a typing effect the
// same on every machine, short enough that a line still reads at once.
constexpr double kTypingPauseSeconds = 0.005;

int Clamp(int value, int low, int high) {
  return std::min(std::max(value, low), high);
}

int16_t Saturate16(int32_t value) {
  return static_cast<int16_t>(
      Clamp(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Draws one edge row of a frame: its left piece, the fill, its right piece.
void FrameRow(int32_t row, int16_t left, int32_t width, const std::string& first, char fill,
              const std::string& last) {
  GotoXY(Saturate16(row), left);
  PrintText(first);
  if (width > 2) PrintText(std::string(static_cast<size_t>(width - 2), fill));
  PrintText(last);
}

}  // namespace

void ClearScreen(const Sinks& out) {
  if (!out.CallerHere()) return;
  const std::string clear = out.Ansi() ? "\x1b[2J" : "\x0c";
  const bool status_line_on = out.StatusLineOn();
  out.SendThenDraw(clear, [status_line_on](codec::LocalScreen& screen) {
    if (status_line_on) {
      // The status row stays; only the rows above it are cleared, whatever
      // the text area happens to be at this moment.
      const int top = screen.TextTop();
      const int bottom = screen.TextBottom();
      screen.SetTextArea(1, kLastTextRow);
      screen.ClearTextArea();
      screen.SetTextArea(top, bottom);
      screen.Locate(1, 1);
    } else {
      screen.ClearAll();
    }
  });
}

void GotoXY(const Sinks& out, int16_t row, int16_t col) {
  // The digits go without sign: a negative row reaches the caller as its
  // digits, as it always has.
  const std::string sequence = "\x1b[" + NumberText(row) + ";" + NumberText(col) + "H";
  out.ToCaller(sequence);
  const bool status_line_on = out.StatusLineOn();
  out.ToSysop(sequence, [row, col, status_line_on](codec::LocalScreen& screen) {
    // The local cursor cannot leave the screen: a position outside it is put
    // on its nearest edge, so rows past 25 count as row 25.
    const int r = Clamp(row, 1, codec::kScreenRows);
    const int c = Clamp(col, 1, codec::kScreenCols);
    if (status_line_on && r == kStatusRow) {
      // Row 25 is the sysop's status row: the text moves up one row instead,
      // so the caller's last row and the sysop's last text row show the same.
      screen.Locate(kLastTextRow, codec::kScreenCols);
      screen.NewLine();
      screen.Locate(kLastTextRow, c);
    } else {
      screen.Locate(r, c);
    }
  });
}

void ClearScreen() {
  ClearScreen(Sinks::Door());
}

void GotoXY(int16_t row, int16_t col) {
  GotoXY(Sinks::Door(), row, col);
}

void SetColor(int16_t fore, int16_t back) {
  SetColorPair(Sinks::Door(), fore, back);
}

void DrawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fore, int16_t back) {
  // A frame is drawn with cursor positioning, which only an ANSI caller has.
  if (DoorSession.AnsiOn == 0) return;
  // The frame's colour reaches the door's screen model even when the sysop's
  // side is the console, and the console does not get it: door programs'
  // frames have always been drawn so.
  const Sinks on_screen = Sinks::DoorScreen();
  on_screen.ToCaller(AnsiColor(fore, back));
  on_screen.screen()->SetColor(fore, back);

  // The frame ends one row above `bottom` and one column left of `right`;
  // door programs place their frames by that rule.
  const int32_t width = Clamp(int32_t{right} - left, 2, kMostFrameSide);
  const int32_t height = Clamp(int32_t{bottom} - top, 2, kMostFrameSide);
  FrameRow(top, left, width, "\xc9", '\xcd', "\xbb");
  for (int32_t i = 1; i < height - 1; ++i) {
    // The inside is blanks, so it takes the frame's background.
    FrameRow(int32_t{top} + i, left, width, "\xba", ' ', "\xba");
  }
  FrameRow(int32_t{top} + height - 1, left, width, "\xc8", '\xcd', "\xbc");

  Sinks::Door().DrawThenSend(AnsiColor(7, 0),
                             [](codec::LocalScreen& screen) { screen.SetColor(7, 0); });
  NewLine();
}

void RainbowText(const std::string& text, int16_t& fore, int16_t back) {
  if (DoorSession.AnsiOn == 0) return;
  // 16 is let through: the first character then blinks in black before the
  // colours step on from 9. Door programs have always shown it so.
  if (fore < 9 || fore > 16) fore = 9;
  const Sinks out = Sinks::Door();
  for (char c : text) {
    if (!out.CallerHere()) return;
    // Each character carries its own full colour, so a caller's terminal
    // that dropped a byte is right again at the next character.
    out.DrawThenSend(AnsiColor(fore, back) + c, [fore, back, c](codec::LocalScreen& screen) {
      screen.SetColor(fore, back);
      screen.Write(std::string_view(&c, 1));
    });
    ++fore;
    if (fore >= 16) fore = 9;
  }
}

void SlowPrint(const std::string& text) {
  if (CarrierCheck(DoorSession.TrapErrors) == 0 || text.empty()) return;
  for (char c : text) {
    // One character at a time, so a colour code cannot work here: its
    // Ctrl-C vanishes and the code character shows as text. Meant.
    PrintText(std::string(1, c));
    // The typing is only seen if each character is out before the pause.
    platform::Line().Flush();
    platform::Present();
    platform::Time().Sleep(kTypingPauseSeconds);
  }
}

}  // namespace door
