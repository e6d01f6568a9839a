// The entry dialogue: the question, the caller's line, the forbidden-word
// test, the colour, the preview and the choice to change or accept.
#pragma once

#include <optional>
#include <string>

#include "board/line_rules.h"

namespace board {

// Phase B: true when the caller answered Y.
bool AskToPost();
// Phase C: the stored line to save, or nothing when the caller typed an
// empty line.
std::optional<std::string> EnterOneLiner();

// The first line of the forbidden-word list Bad.wrd found in text (both
// compared in capitals), or nothing.
std::optional<std::string> ForbiddenWordIn(const std::string& text);

}  // namespace board
