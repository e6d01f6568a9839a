#include "door/output/colors.h"

#include <array>
#include <cstddef>

#include "door/codec/pc_colors.h"
#include "door/session/door_session.h"

namespace door {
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

ColorPairValue ColorPair(int16_t number) {
  if (number < 1 || number > 36) return kColorTable[0];
  return kColorTable[static_cast<size_t>(number)];
}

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

bool ColorShowsOnBlanks(int16_t fore, int16_t back) {
  return back != 0 || fore >= 16;
}

}  // namespace door
