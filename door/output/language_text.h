// Door texts kept outside the program, in numbered sections of LINER.LAN,
// and a word splitter that hands back a text's words one call at a time.
// The splitter keeps the text it is splitting between calls; nothing else.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Prints the lines of the first section numbered `section`; nothing when
// there is none. A missing or empty LINER.LAN ends the door.
void ShowLanguageText(int16_t section);

// The next word of the text: a non-empty text starts a new split, an empty
// one goes on with the last. Each character of `delimiters` separates words.
std::string NextWord(const std::string& text, const std::string& delimiters);

}  // namespace door
