#include "door/output/art.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "door/codec/coded_text.h"
#include "door/output/ansi_emulator.h"
#include "door/output/art_file.h"
#include "door/output/text_output.h"
#include "door/session/door_session.h"

namespace door {
namespace {

// In console-device mode a line goes through the colour-code printer, which
// wants whole text; a line longer than this goes in pieces of this size.
constexpr size_t kConsolePieceBytes = 64 * 1024;

// Direct video: the caller gets the bytes unchanged, the sysop's screen
// draws them through the interpreter; both get the line's end as AnsiLine
// gives it.
void ShowLineDirect(ArtFile& art) {
  bool line_ended = false;
  while (!line_ended) {
    std::string_view piece = art.NextPiece(line_ended);
    if (piece.empty()) continue;
    SendString(std::string(piece));
    AnsiText(piece);
  }
  SendString("\r");
  SendString("\n");
  AnsiLine(std::string());
}

// Console device: the line is printed as colour-coded text. A piece is never
// cut between a Ctrl-C and its code character.
void ShowLineConsole(ArtFile& art) {
  std::string pending;
  bool line_ended = false;
  while (!line_ended) {
    pending.append(art.NextPiece(line_ended));
    if (pending.size() >= kConsolePieceBytes) {
      size_t take = pending.size() - (codec::EndsInsideColorCode(pending) ? 1 : 0);
      PrintConsole(pending.substr(0, take));
      pending.erase(0, take);
    }
  }
  PrintConsole(pending);
  NewLine();
}

}  // namespace

void ShowArt(const std::string& name, int16_t abortable) {
  ShowFileByLine(name, abortable, [](ArtFile& art) {
    if (DoorSession.DirectVideo != 0) {
      ShowLineDirect(art);
    } else {
      ShowLineConsole(art);
    }
  });
}

}  // namespace door
