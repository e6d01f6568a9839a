#include "door/output/colors.h"

#include <cstddef>

#include "door/codec/pc_colors.h"
#include "door/session/door_session.h"

namespace door {

std::string AnsiColor(int16_t fore, int16_t back) {
  if (DoorSession.AnsiOn == 0) return {};
  // Nothing is sent for a pair the caller's terminal could not show.
  if (fore > 31 || back > 7) return {};

  // Three pairs have sequences of their own.
  if (fore == 7 && back == 0) return "\x1b[0m";    // plain reset
  if (fore == 0 && back == 0) return "\x1b[0;8m";  // concealed: black on black
  if (fore == 0 && back == 7) return "\x1b[0;7m";  // reverse video: black on grey

  int remainder = fore;
  bool blink = false;
  bool bold = false;
  if (remainder - 16 >= 0) {
    remainder -= 16;
    blink = true;
  }
  if (remainder - 8 >= 0) {
    remainder -= 8;
    bold = true;
  }

  // Every sequence starts with a reset, so a colour never inherits bold or
  // blink from the one before it on the caller's terminal.
  std::string body = "0;";
  if (bold) body += "1;";
  if (blink) body += "5;";
  // Negative arguments leave a half out rather than index off the table.
  // SGR 30-37 and 40-47 number the colours in ANSI's order, not the PC's.
  if (remainder >= 0 && remainder <= 7) {
    body += '3';
    body += static_cast<char>('0' + codec::kAnsiOfPc[static_cast<size_t>(remainder)]);
    body += ';';
  }
  if (back >= 0 && back <= 7) {
    body += '4';
    body += static_cast<char>('0' + codec::kAnsiOfPc[static_cast<size_t>(back)]);
  }
  return "\x1b[" + body + "m";
}

}  // namespace door
