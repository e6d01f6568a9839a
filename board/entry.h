// The entry dialogue: the question, the caller's line, the forbidden-word
// test, the colour, the preview and the choice to change or accept.
#pragma once

#include <optional>
#include <string>

namespace board {

// Phase B: true when the caller answered Y.
bool AskToPost();
// Phase C: the stored line to save, or nothing when the caller typed an
// empty line.
std::optional<std::string> EnterOneLiner();

// The code character for a colour answer of 0 to 36 in one or two digits
// ("05" is 5), or nothing for an empty answer or one above 36.
std::optional<char> ColorCodeForAnswer(const std::string& answer);
// The first line of the forbidden-word list found in text (both compared in
// capitals), or nothing.
std::optional<std::string> ForbiddenWordIn(const std::string& text);

}  // namespace board
