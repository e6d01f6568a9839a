// Where the door's output goes, decided here and nowhere else: the caller's
// line, and the sysop's side, which is either a screen model (direct video,
// or a screen of one's own such as the board's web page) or the console
// device's byte stream. Operations say what each side gets; this unit
// neither colours nor positions anything itself.
#pragma once

#include <string_view>

#include "door/codec/screen.h"
#include "door/output/ansi_emulator.h"

namespace door {

class Sinks {
 public:
  // The door's own pair: the caller's line, and the sysop's screen under
  // direct video (DoorScreen), else the console device (DoorConsole).
  static Sinks Door();
  // The caller's line and the door's screen model with its interpreter,
  // whatever DoorSession.DirectVideo says.
  static Sinks DoorScreen();
  // The caller's line and the console device, whatever DirectVideo says.
  static Sinks DoorConsole();
  // `screen` with `ansi` for the interpreter and nobody on the line, drawn as
  // for an ANSI caller: what a picture of the door's output is drawn on.
  // `status_line_on`: row 25 is kept for a status line, as in the door.
  static Sinks ScreenOnly(codec::LocalScreen& screen, AnsiState& ansi, bool status_line_on);

  // Whether the caller is still there: the door's carrier check, which may
  // end the door or raise a trapped error (false). True with no caller.
  bool CallerHere() const;
  // Whether the caller's terminal takes ANSI sequences and colours.
  bool Ansi() const { return ansi_on_; }
  // Whether row 25 of the sysop's screen is the status line's.
  bool StatusLineOn() const { return status_line_on_; }

  // Bytes to the caller's line unchanged, each run with its carrier check
  // and tries; nothing without a caller (none, or a local session).
  void ToCaller(std::string_view bytes) const;
  // Printed text to the caller: as ToCaller, but an ANSI caller gets each
  // form feed as clear-and-home.
  void TextToCaller(std::string_view text) const;

  // The sysop's screen model, or nullptr when the sysop's side is the console.
  codec::LocalScreen* screen() const { return screen_; }
  // The interpreter state art is drawn with on screen(); nullptr with it.
  AnsiState* ansi() const { return ansi_; }

  // What the sysop sees of `bytes`: the console gets the bytes themselves, a
  // screen model instead does `on_screen`, what they do on the caller's
  // terminal. The caller gets nothing here.
  template <typename OnScreen>
  void ToSysop(std::string_view bytes, OnScreen&& on_screen) const {
    if (screen_ != nullptr) {
      on_screen(*screen_);
    } else {
      ToConsole(bytes);
    }
  }
  // `on_screen` on the sysop's screen model; nothing for the console.
  template <typename OnScreen>
  void OnScreenOnly(OnScreen&& on_screen) const {
    if (screen_ != nullptr) on_screen(*screen_);
  }

  // `bytes` to both sides, the sysop's first: a screen does `on_screen`, then
  // the caller is sent the bytes; the console and the caller get them as
  // printed text (PrintText's) after the carrier check, nothing when it fails.
  template <typename OnScreen>
  void DrawThenSend(std::string_view bytes, OnScreen&& on_screen) const {
    if (screen_ == nullptr) {
      PrintToConsole(bytes);
      return;
    }
    on_screen(*screen_);
    ToCaller(bytes);
  }
  // As DrawThenSend, but the caller is sent the bytes before a screen does
  // `on_screen`.
  template <typename OnScreen>
  void SendThenDraw(std::string_view bytes, OnScreen&& on_screen) const {
    if (screen_ == nullptr) {
      PrintToConsole(bytes);
      return;
    }
    ToCaller(bytes);
    on_screen(*screen_);
  }

 private:
  Sinks(bool door_caller, codec::LocalScreen* screen, AnsiState* ansi, bool ansi_on,
        bool status_line_on)
      : door_caller_(door_caller),
        screen_(screen),
        ansi_(ansi),
        ansi_on_(ansi_on),
        status_line_on_(status_line_on) {}

  void ToConsole(std::string_view bytes) const;
  // The console's printed text: the carrier check, then each piece to the
  // console and the caller, a colour code as its SGR sequence.
  void PrintToConsole(std::string_view bytes) const;

  bool door_caller_;  // the door's caller's line; false: nobody on a line
  codec::LocalScreen* screen_;
  AnsiState* ansi_;
  bool ansi_on_;
  bool status_line_on_;
};

// The byte for the caller alone, with its own carrier check and tries: what
// a byte-by-byte send goes through. Nothing in a local session.
void SendOneByte(char byte);

}  // namespace door
