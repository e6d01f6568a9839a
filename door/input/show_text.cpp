#include "door/input/show_text.h"

#include <cstddef>
#include <string>

#include "door/codec/coded_text.h"
#include "door/input/pause.h"
#include "door/output/art_file.h"
#include "door/output/text_output.h"

namespace door {
namespace {

// Lines of a text file between two pause prompts: a 25-row screen less the
// status row and the prompt's own row.
constexpr int kLinesPerPage = 23;

// One line as colour-coded text, then the line's end. A long line goes in
// pieces, never cut between a Ctrl-C and its code character.
void ShowTextLine(ArtFile& file) {
  std::string pending;
  bool line_ended = false;
  while (!line_ended) {
    pending.append(file.NextPiece(line_ended));
    if (line_ended) break;
    const size_t take = pending.size() - (codec::EndsInsideColorCode(pending) ? 1 : 0);
    if (take == 0) continue;
    PrintText(pending.substr(0, take));
    pending.erase(0, take);
  }
  if (!pending.empty()) PrintText(pending);
  NewLine();
}

}  // namespace

void ShowText(const std::string& name, int16_t abortable, int16_t paging) {
  int shown = 0;
  ShowFileByLine(name, abortable, [&](ArtFile& file) {
    ShowTextLine(file);
    if (paging != 0 && ++shown == kLinesPerPage) {
      Pause();
      shown = 0;
    }
  });
}

}  // namespace door
