// Colour-coded text, the one home of its rule: a code byte (Ctrl-C) and the
// code character after it pick one of 37 colours. The byte, the code's
// colour, the walk over a text in plain runs and codes, and what of a text
// shows. Pure and lowest in the order; it prints nothing and sends nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace door::codec {

// The byte that starts a colour code; the byte after it is the code character.
inline constexpr char kColorCode = '\x03';

// A PC colour pair: foreground 0-15 (16-31 blink), background 0-7.
struct ColorPairValue {
  int16_t fore;
  int16_t back;
  bool operator==(const ColorPairValue&) const = default;
};

// The colour number a code character names: 0-36 for the table's codes,
// anything else for a character outside it (which ColorPair shows as 0).
int16_t ColorCodeNumber(char code);
// The code character of a colour number 0-36: the inverse of ColorCodeNumber.
char CodeCharacter(int16_t number);
// The pair of a colour number; a number outside 1-36 is grey on black.
ColorPairValue ColorPair(int16_t number);
// The pair a code character selects: ColorPair(ColorCodeNumber(code)).
ColorPairValue CodeColor(char code);
// The two bytes of the colour code for `code`: kColorCode, then `code`.
std::string CodedColor(char code);

// Whether a blank printed in this pair looks other than a blank on black: a
// background, or blink (a terminal may draw a blinking blank as a bar). Such
// a colour must not outlive its line, or the next line's blanks take it.
bool ColorShowsOnBlanks(int16_t fore, int16_t back);

// Walks coded text in order: each plain run goes to `on_text` (empty runs
// too, before a code at the start or between two codes), each code's
// character to `on_code`. A Ctrl-C that ends the text selects nothing.
template <typename TextFn, typename CodeFn>
void WalkCodedText(std::string_view text, TextFn&& on_text, CodeFn&& on_code) {
  for (size_t code; (code = text.find(kColorCode)) != std::string_view::npos;) {
    on_text(text.substr(0, code));
    if (code + 1 >= text.size()) return;
    on_code(text[code + 1]);
    text.remove_prefix(code + 2);
  }
  on_text(text);
}

// Whether the text ends with a Ctrl-C whose code character has not come yet:
// a long line printed in pieces must not be cut there.
bool EndsInsideColorCode(std::string_view text);

// The text with the blanks that centre it on the screen by what of it shows.
std::string CenterText(const std::string& text);
// What of the text shows, as the board has always counted it (see the source
// for the pair of Ctrl-Cs, which this counts apart from the walk).
std::string StripCodes(const std::string& text);

}  // namespace door::codec
