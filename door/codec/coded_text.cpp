#include "door/codec/coded_text.h"

#include <array>
#include <cstddef>

namespace door::codec {
namespace {

// The 37 colours a colour code can name, as PC foreground (16-31 blink) and
// background. Numbers outside 1-36 fall back to entry 0.
constexpr std::array<ColorPairValue, 37> kColorTable = {{
    {7, 0},   //  0 "0" grey on black
    {11, 0},  //  1 "1" light cyan on black
    {14, 0},  //  2 "2" yellow on black
    {5, 0},   //  3 "3" magenta on black
    {15, 1},  //  4 "4" white on blue
    {2, 0},   //  5 "5" green on black
    {28, 0},  //  6 "6" blinking light red on black
    {1, 0},   //  7 "7" blue on black
    {15, 0},  //  8 "8" white on black
    {10, 0},  //  9 "9" light green on black
    {14, 1},  // 10 "A" yellow on blue
    {13, 1},  // 11 "B" light magenta on blue
    {11, 1},  // 12 "C" light cyan on blue
    {7, 1},   // 13 "D" grey on blue
    {14, 2},  // 14 "E" yellow on green
    {15, 2},  // 15 "F" white on green
    {15, 3},  // 16 "G" white on cyan
    {14, 3},  // 17 "H" yellow on cyan
    {0, 3},   // 18 "I" black on cyan
    {15, 4},  // 19 "J" white on red
    {14, 4},  // 20 "K" yellow on red
    {11, 4},  // 21 "L" light cyan on red
    {10, 4},  // 22 "M" light green on red
    {15, 5},  // 23 "N" white on magenta
    {14, 5},  // 24 "O" yellow on magenta
    {0, 5},   // 25 "P" black on magenta
    {0, 6},   // 26 "Q" black on brown
    {11, 6},  // 27 "R" light cyan on brown
    {14, 6},  // 28 "S" yellow on brown
    {15, 6},  // 29 "T" white on brown
    {0, 7},   // 30 "U" black on grey
    {1, 7},   // 31 "V" blue on grey
    {14, 7},  // 32 "W" yellow on grey
    {15, 7},  // 33 "X" white on grey
    {23, 0},  // 34 "Y" blinking grey on black
    {30, 0},  // 35 "Z" blinking yellow on black
    {31, 0},  // 36 "[" blinking white on black
}};

}  // namespace

int16_t ColorCodeNumber(char code) {
  // The code character's byte value, so "A" follows "9" once the seven
  // punctuation marks between them are skipped; ":" to "@" thus land on 3-9.
  int16_t number = static_cast<int16_t>(static_cast<unsigned char>(code) - 48);
  if (number > 9) number = static_cast<int16_t>(number - 7);
  return number;
}

char CodeCharacter(int16_t number) {
  return static_cast<char>(number < 10 ? '0' + number : 'A' + (number - 10));
}

ColorPairValue ColorPair(int16_t number) {
  if (number < 1 || number > 36) return kColorTable[0];
  return kColorTable[static_cast<size_t>(number)];
}

ColorPairValue CodeColor(char code) {
  return ColorPair(ColorCodeNumber(code));
}

std::string CodedColor(char code) {
  return std::string{kColorCode, code};
}

bool ColorShowsOnBlanks(int16_t fore, int16_t back) {
  return back != 0 || fore >= 16;
}

bool EndsInsideColorCode(std::string_view text) {
  bool in_code = false;
  for (char c : text) {
    if (in_code) {
      in_code = false;
    } else if (c == kColorCode) {
      in_code = true;
    }
  }
  return in_code;
}

std::string CenterText(const std::string& text) {
  size_t visible = StripCodes(text).size();
  // Centred on column 39, not 40, as callers' boards have always shown it.
  // A text as wide as the screen or wider cannot be centred: it stays as it is.
  if (visible >= 80) return text;
  return std::string(39 - visible / 2, ' ') + text;
}

std::string StripCodes(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  bool skip = false;
  for (char byte : text) {
    if (byte == kColorCode) {
      // A Ctrl-C right after another one re-arms the skip, so the byte after
      // both goes too, although printing shows that byte: a centred line with
      // such a pair sits half a column off. Meant; boards have always counted so.
      skip = true;
    } else if (skip) {
      skip = false;
    } else {
      plain += byte;
    }
  }
  return plain;
}

}  // namespace door::codec
