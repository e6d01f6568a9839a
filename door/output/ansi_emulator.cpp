#include "door/output/ansi_emulator.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "door/codec/pc_colors.h"
#include "door/codec/rounding.h"
#include "door/platform/global_reset.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/leading_number.h"

namespace door {
namespace {

const platform::GlobalReset ansi_emulator_reset(
    "AnsiEmulator", [] { AnsiEmulator = AnsiState{}; }, AnsiEmulator);

constexpr char kLineFeed = '\x0a';
constexpr char kCarriageReturn = '\x0d';
constexpr char kBackspace = '\x08';
constexpr char kFormFeed = '\x0c';
constexpr char kEscape = '\x1b';
constexpr char kMusicEnd = '\x0e';

constexpr int kParamCount = 5;

// Text kept per parameter. Art's parameters are a few digits; 32 bytes hold
// any number that still clamps to the screen and every SGR text, and cutting
// there can never make a long text equal "1" or "37". Without a bound a file
// with one ESC "[" and megabytes of digits (or a long music string) would
// grow the state for as long as the file runs.
constexpr size_t kParamTextLimit = 32;

// Cursor positioning never leaves rows 1-24, status line shown or not.
constexpr int kLastRow = 24;
constexpr int kLastCol = 80;

// What one call works on: the interpreter's state and the screen it draws
// on, handed in by the caller.
struct Target {
  AnsiState& s;
  codec::LocalScreen& local;
  bool status_line_on;
};

void Draw(codec::LocalScreen& local, char c) {
  local.Write(std::string_view(&c, 1));
}

void EmptyParams(AnsiState& s) {
  for (std::string& text : s.ParamText) text.clear();
}

void AppendParam(std::string& text, char c) {
  if (text.size() < kParamTextLimit) text += c;
}

// The leading numeric value of a parameter, saturated into 16 bits so that
// "\x1b[99999H" lands on the screen's edge instead of overflowing.
int ParamNumber(const std::string& text) {
  return codec::ToInt16(LeadingNumber(text));
}

int CountOrOne(const std::string& text) {
  int n = ParamNumber(text);
  return n == 0 ? 1 : n;
}

// The one place cursor moves are bounded, after whichever action asked.
void Place(codec::LocalScreen& local, int row, int col) {
  if (row < 1) row = 1;
  if (row > kLastRow) row = kLastRow;
  if (col < 1) col = 1;
  if (col > kLastCol) col = kLastCol;
  local.Locate(row, col);
  local.ShowCursor(true);
}

// One parameter of a select graphic rendition, matched as exact text, so
// "01" or "1 " do nothing. Inline: a colour sequence in art applies three.
[[gnu::always_inline]] inline void ApplyRendition(AnsiState& s, std::string_view p) {
  if (p.size() == 1) {
    switch (p[0]) {
      case '0':
        s.BaseFore = 7;
        s.CurBack = 0;
        s.BoldAdd = 0;
        s.BlinkAdd = 0;
        return;
      case '1':
        s.BoldAdd = 8;
        return;
      case '5':
        s.BlinkAdd = 16;
        return;
      case '7':
        s.BaseFore = 0;
        s.CurBack = 7;
        return;
      case '8':
        s.BaseFore = 0;
        s.CurBack = 0;
        return;
      default:
        return;
    }
  }
  if (p.size() == 2 && (p[0] == '3' || p[0] == '4') && p[1] >= '0' && p[1] <= '7') {
    // ANSI's colour order back to the PC's.
    const int16_t pc = codec::kPcOfAnsi[static_cast<size_t>(p[1] - '0')];
    if (p[0] == '3') {
      s.BaseFore = pc;
    } else {
      s.CurBack = pc;
    }
  }
}

// The colour that the renditions applied make, on the screen.
void EndRendition(AnsiState& s, codec::LocalScreen& local) {
  s.CurFore = static_cast<int16_t>(s.BoldAdd + s.BaseFore + s.BlinkAdd);
  local.SetColor(s.CurFore, s.CurBack);
}

// Select graphic rendition. Bold and blink stay until a "0": an SGR without
// a matching parameter ("\x1b[m") re-applies the colour instead of resetting.
void SelectRendition(AnsiState& s, codec::LocalScreen& local) {
  for (const std::string& p : s.ParamText) ApplyRendition(s, p);
  EndRendition(s, local);
}

// A final character ends the sequence after its action; false for every other
// byte, which then counts as parameter text.
bool FinalAction(AnsiState& s, codec::LocalScreen& local, char c) {
  const int row = local.Row();
  const int col = local.Col();
  const std::string& first = s.ParamText[0];
  const std::string& second = s.ParamText[1];
  switch (c) {
    case 'H':
    case 'f':
      Place(local, ParamNumber(first), ParamNumber(second));
      return true;
    case 'A':
      // A negative count moves the other way before the bounds apply.
      Place(local, row - CountOrOne(first), col);
      return true;
    case 'B':
      Place(local, row + CountOrOne(first), col);
      return true;
    case 'C':
      Place(local, row, col + CountOrOne(first));
      return true;
    case 'D':
      Place(local, row, col - CountOrOne(first));
      return true;
    case 's':
      // Saved as it is; the restore applies the bounds.
      s.SavedRow = static_cast<int16_t>(row);
      s.SavedCol = static_cast<int16_t>(col);
      return true;
    case 'u':
      Place(local, s.SavedRow, s.SavedCol);
      return true;
    case 'K': {
      // Blank to column 80 whatever the parameter. Placing the cursor first
      // drops a wrap pending after column 80, so the erase stays on its row.
      local.Locate(row, col);
      for (int i = col; i <= kLastCol; ++i) local.PutGlyph(' ');
      local.Locate(row, col);
      return true;
    }
    case 'J':
      // Any erase-display clears the whole text area and homes the cursor.
      local.ClearTextArea();
      local.Locate(1, 1);
      return true;
    case 'm':
      SelectRendition(s, local);
      return true;
    case 'p':
    case 'h':
    case 'R':
    case 'n':
      return true;  // key redefinitions, modes, reports: swallowed
    default:
      return false;
  }
}

// Parameter text: everything that is not a final character, a further ESC
// included, so an unsupported sequence swallows text up to the next final.
// Past the fifth parameter, text and separators are dropped.
void TakeParamText(AnsiState& s, char c) {
  if (c == ';') {
    if (s.ParamIndex < kParamCount) ++s.ParamIndex;
  } else if (s.ParamIndex >= 0 && s.ParamIndex < kParamCount) {
    AppendParam(s.ParamText[static_cast<size_t>(s.ParamIndex)], c);
  }
}

// The whole interpreter for one byte; every call resumes where the last one
// stopped, across lines and across files. Kept out of line, so the common
// bytes (Interpret below) pay nothing for it.
[[gnu::noinline]] void Step(const Target& t, char c) {
  AnsiState& s = t.s;
  codec::LocalScreen& local = t.local;

  // Whatever the state. A line feed, carriage return or form feed ends a
  // sequence but keeps its parameter text: the next sequence starts with it.
  switch (c) {
    case kLineFeed:
      // The scrolled-in row is blanked grey on black; then the art's colour
      // comes back, unless that is black on black (CurFore and CurBack both 0).
      local.SetColor(7, 0);
      // A saved position follows its text line up when the bottom row scrolls.
      // Row 24 counts as the bottom even while row 25 belongs to the text.
      if (local.Row() >= kLastRow) {
        s.SavedRow = static_cast<int16_t>(s.SavedRow - 1 < 1 ? 1 : s.SavedRow - 1);
      }
      local.NewLine();
      if (s.CurFore != 0 || s.CurBack != 0) local.SetColor(s.CurFore, s.CurBack);
      s.InSequence = false;
      return;
    case kCarriageReturn:
      s.InSequence = false;
      local.Locate(local.Row(), 1);
      return;
    case kBackspace: {
      // Column 1 stays put: no wrap back to the row above. State untouched.
      int col = local.Col();
      if (col > 1) {
        int row = local.Row();
        local.Locate(row, col - 1);
        local.PutGlyph(' ');
        local.Locate(row, col - 1);
      }
      return;
    }
    case kFormFeed:
      if (t.status_line_on) {
        local.ClearTextArea();
      } else {
        local.ClearAll();
      }
      local.Locate(1, 1);
      s.InSequence = false;
      s.GotEscape = false;
      return;
    default:
      break;
  }

  if (!s.InSequence) {
    if (s.GotEscape) {
      s.GotEscape = false;
      if (c == '[') {
        s.InSequence = true;
        s.ParamIndex = 0;  // the texts are not emptied here
      } else {
        Draw(local, c);  // the ESC before it is dropped
      }
      return;
    }
    if (c == kEscape) {
      s.GotEscape = true;
    } else {
      Draw(local, c);
    }
    return;
  }

  // Music: ESC "[" "M" and everything up to Ctrl-N is swallowed. The flag
  // outlives a sequence that a line end cuts short.
  if (c == 'M') s.MusicMode = true;
  if (s.MusicMode) {
    if (c != kMusicEnd) {
      AppendParam(s.ParamText[0], c);
      return;
    }
    s.MusicMode = false;
    EmptyParams(s);
    s.InSequence = false;
    return;
  }
  if (c == kMusicEnd) {
    EmptyParams(s);
    s.InSequence = false;
    return;
  }

  if (FinalAction(s, local, c)) {
    EmptyParams(s);
    s.InSequence = false;
    return;
  }

  TakeParamText(s, c);
}

// One byte: the bytes art is mostly made of first, then the rest through
// Step, and each comes out as Step would make it. Outside a sequence every
// byte from the blank up is a glyph at the cursor (no control is among
// them), and ESC "[" opens a sequence; inside one, digits and separators are
// parameter text (no final, no music, no Ctrl-N is among them).
inline void Interpret(const Target& t, char c) {
  AnsiState& s = t.s;
  const auto byte = static_cast<unsigned char>(c);
  if (!s.InSequence) {
    if (!s.GotEscape) {
      if (byte >= 0x20) {
        t.local.PutGlyph(byte);
        return;
      }
      if (c == kEscape) {
        s.GotEscape = true;
        return;
      }
    } else if (c == '[') {
      s.GotEscape = false;
      s.InSequence = true;
      s.ParamIndex = 0;  // the texts are not emptied here
      return;
    }
  } else if (!s.MusicMode && ((c >= '0' && c <= '9') || c == ';')) {
    TakeParamText(s, c);
    return;
  }
  Step(t, c);
}

// A whole colour sequence at the front of `text` ("ESC [", parameters of
// at most two digits, "m") taken at once, as the byte-at-a-time path would
// leave the state and the screen; how many bytes it took, or 0 when the
// front is no such sequence (or not all of it is here), for the long way.
// Art is mostly such sequences between its glyphs. Only from a clean start:
// no text left over from a cut sequence, no music.
size_t WholeColorSequence(const Target& t, const char* const text, const char* const end) {
  AnsiState& s = t.s;
  if (end - text < 3 || text[0] != kEscape || text[1] != '[' || s.MusicMode) return 0;
  for (const std::string& p : s.ParamText) {
    if (!p.empty()) return 0;
  }
  // Where each parameter's text lies in `text`; past the fifth they are
  // dropped, as TakeParamText drops them.
  std::array<std::string_view, kParamCount> params{};
  int index = 0;
  const char* start = text + 2;
  for (const char* at = start; at < end; ++at) {
    const char c = *at;
    if (c >= '0' && c <= '9') {
      if (at - start >= 2) return 0;  // longer numbers go the long way
      continue;
    }
    if (c != ';' && c != 'm') return 0;
    if (index < kParamCount) {
      params[static_cast<size_t>(index)] = std::string_view(start, static_cast<size_t>(at - start));
    }
    if (c == 'm') {
      // The parameters not reached are empty, and an empty one does nothing.
      const int last = index < kParamCount ? index : kParamCount - 1;
      for (int i = 0; i <= last; ++i) ApplyRendition(s, params[static_cast<size_t>(i)]);
      EndRendition(s, t.local);
      s.GotEscape = false;
      s.InSequence = false;
      s.ParamIndex = static_cast<int16_t>(index);
      return static_cast<size_t>(at + 1 - text);
    }
    if (index < kParamCount) ++index;
    start = at + 1;
  }
  return 0;
}

// Text through the interpreter, as Interpret for each byte: outside a
// sequence a run of glyphs is drawn at once and a whole colour sequence
// taken at once; every other byte goes one at a time.
void InterpretText(const Target& t, std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    if (!t.s.InSequence && !t.s.GotEscape) {
      const char* run = at;
      while (run < end && static_cast<unsigned char>(*run) >= 0x20) ++run;
      if (run > at) {
        t.local.PutGlyphs(std::string_view(at, static_cast<size_t>(run - at)));
        at = run;
        continue;
      }
      if (const size_t taken = WholeColorSequence(t, at, end)) {
        at += taken;
        continue;
      }
    }
    Interpret(t, *at++);
  }
}

// The door's own interpreter: its state for the whole run, on the sysop's
// screen.
Target DoorTarget() {
  return Target{AnsiEmulator, platform::Screen(), DoorSession.StatusLineOn != 0};
}

}  // namespace

void AnsiChar(AnsiState& state, codec::LocalScreen& screen, bool status_line_on, char c) {
  Interpret(Target{state, screen, status_line_on}, c);
}

void AnsiText(AnsiState& state, codec::LocalScreen& screen, bool status_line_on,
              std::string_view text) {
  InterpretText(Target{state, screen, status_line_on}, text);
}

void AnsiLine(AnsiState& state, codec::LocalScreen& screen, bool status_line_on,
              std::string_view line) {
  AnsiText(state, screen, status_line_on, line);
  screen.NewLine();
}

void AnsiStep(AnsiState& state, codec::LocalScreen& screen, bool status_line_on, char c) {
  Step(Target{state, screen, status_line_on}, c);
}

void AnsiChar(const std::string& c) {
  if (c.empty()) return;
  Interpret(DoorTarget(), c[0]);
}

void AnsiText(std::string_view text) {
  InterpretText(DoorTarget(), text);
}

void AnsiLine(const std::string& line) {
  const Target t = DoorTarget();
  InterpretText(t, line);
  t.local.NewLine();
}

}  // namespace door
