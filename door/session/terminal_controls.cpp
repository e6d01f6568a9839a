#include "door/session/terminal_controls.h"

#include <cstdint>

#include "door/codec/coded_text.h"

namespace door {
namespace {

using codec::kColorCode;
constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

// Bytes 128-159 are left alone: in code page 437 they are letters (0x80 is
// C-cedilla, 0x9b a cent sign, 0x9d a yen sign), not the 8-bit forms of CSI,
// OSC or ST that a terminal set to ISO 8859 takes them for. A caller on UTF-8
// gets them converted to their letters, never as C1 controls.
bool KeptByte(uint8_t byte) {
  // BS, LF and CR move the cursor on the screen, as the kept sequences do.
  return byte >= 0x20 || byte == '\b' || byte == '\n' || byte == '\r';
}

bool ParameterByte(char byte) {
  return byte >= 0x30 && byte <= 0x3f;
}
bool IntermediateByte(char byte) {
  return byte >= 0x20 && byte <= 0x2f;
}

// Past the string that starts at `at` (after its introducer): past its ST
// (ESC \), or its BEL where one ends it, or at the end of the text. Nothing
// inside is kept: a string left unended must not reach the caller's
// terminal, which would take what follows for more of it.
size_t PastString(std::string_view text, size_t at, bool bel_ends) {
  for (; at < text.size(); ++at) {
    if (bel_ends && text[at] == kBel) return at + 1;
    if (text[at] == kEsc && at + 1 < text.size() && text[at + 1] == '\\') return at + 2;
  }
  return text.size();
}

// The CSI sequences that only draw: colours, and the cursor moves that
// board art and callers' lines have always used. Only plain numbers count
// as their parameters: a private marker (?, <, =, >) or a sub-parameter (:)
// makes another sequence of the same final. Save and restore of the cursor
// take none: with parameters the same finals set margins or keyboard modes.
bool DrawingCsi(std::string_view parameters, char final_byte) {
  for (char byte : parameters) {
    if ((byte < '0' || byte > '9') && byte != ';') return false;
  }
  switch (final_byte) {
    case 'm':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'f':
      return true;
    case 's':
    case 'u':
      return parameters.empty();
    default:
      return false;
  }
}

// The escape sequence at `at` (its ESC), kept whole in `out` when it only
// draws; returns where the text goes on. A sequence broken by a byte that
// cannot be in it goes up to that byte, which is then taken on its own.
size_t TakeEscape(std::string_view text, size_t at, std::string& out) {
  size_t next = at + 1;
  if (next >= text.size()) return next;
  switch (text[next]) {
    case ']':  // OSC: window titles, the clipboard, colours, links
      return PastString(text, next + 1, true);
    case 'P':  // DCS
    case 'X':  // SOS
    case '^':  // PM
    case '_':  // APC
      return PastString(text, next + 1, false);
    case '[': {
      size_t end = next + 1;
      while (end < text.size() && ParameterByte(text[end])) ++end;
      const std::string_view parameters = text.substr(next + 1, end - next - 1);
      const size_t intermediates = end;
      while (end < text.size() && IntermediateByte(text[end])) ++end;
      if (end >= text.size()) return end;
      const char final_byte = text[end];
      if (final_byte < 0x40 || final_byte > 0x7e) return end;
      if (end == intermediates && DrawingCsi(parameters, final_byte)) {
        out.append(text.substr(at, end + 1 - at));
      }
      return end + 1;
    }
    default: {
      // Any other sequence: ESC, intermediates, a final from 0x30 to 0x7e
      // (ESC c resets the terminal, ESC ( picks a character set).
      while (next < text.size() && IntermediateByte(text[next])) ++next;
      if (next >= text.size()) return next;
      const char final_byte = text[next];
      return final_byte >= 0x30 && final_byte <= 0x7e ? next + 1 : next;
    }
  }
}

}  // namespace

std::string StripTerminalControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const char byte = text[at];
    if (byte == kColorCode) {
      // The code character is never sent, whatever it is (an ESC too): it
      // goes with its Ctrl-C, so the colours stay as the line's writer chose.
      const size_t code_end = at + 2 < text.size() ? at + 2 : text.size();
      out.append(text.substr(at, code_end - at));
      at = code_end;
    } else if (byte == kEsc) {
      at = TakeEscape(text, at, out);
    } else {
      if (KeptByte(static_cast<uint8_t>(byte))) out += byte;
      ++at;
    }
  }
  return out;
}

}  // namespace door
