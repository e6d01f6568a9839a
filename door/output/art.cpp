#include "door/output/art.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "door/codec/coded_text.h"
#include "door/output/ansi_emulator.h"
#include "door/output/art_file.h"
#include "door/output/text_output.h"

namespace door {
namespace {

// On the console a line goes through the colour-code printer, which
// wants whole text; a line longer than this goes in pieces of this size.
constexpr size_t kConsolePieceBytes = 64 * 1024;

// A screen: the caller gets the bytes unchanged, the screen draws them
// through the interpreter; both get the line's end as AnsiLine gives it.
void ShowLineOnScreen(const Sinks& out, ArtFile& art) {
  codec::LocalScreen& screen = *out.screen();
  AnsiState& ansi = *out.ansi();
  bool line_ended = false;
  while (!line_ended) {
    std::string_view piece = art.NextPiece(line_ended);
    if (piece.empty()) continue;
    out.ToCaller(piece);
    AnsiText(ansi, screen, out.StatusLineOn(), piece);
  }
  out.ToCaller("\r");
  out.ToCaller("\n");
  AnsiLine(ansi, screen, out.StatusLineOn(), {});
}

// The console: the line is printed as colour-coded text. A piece is never
// cut between a Ctrl-C and its code character.
void ShowLineOnConsole(const Sinks& out, ArtFile& art) {
  std::string pending;
  bool line_ended = false;
  while (!line_ended) {
    pending.append(art.NextPiece(line_ended));
    if (pending.size() >= kConsolePieceBytes) {
      size_t take = pending.size() - (codec::EndsInsideColorCode(pending) ? 1 : 0);
      PrintText(out, std::string_view(pending).substr(0, take));
      pending.erase(0, take);
    }
  }
  PrintText(out, pending);
  NewLine(out);
}

}  // namespace

void ShowArtLine(const Sinks& out, ArtFile& art) {
  if (out.screen() != nullptr) {
    ShowLineOnScreen(out, art);
  } else {
    ShowLineOnConsole(out, art);
  }
}

void ShowArt(const std::string& name, int16_t abortable) {
  ShowFileByLine(name, abortable, [](ArtFile& art) { ShowArtLine(Sinks::Door(), art); });
}

}  // namespace door
