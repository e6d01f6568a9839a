// The PC's eight base colours against ANSI's: the PC numbers them with blue
// in bit 0 and red in bit 2, ANSI (SGR 30-37 and 40-47) with red in bit 0
// and blue in bit 2. One table each way, used by everything that turns one
// into the other: the sysop's terminal, the caller's colour codes and the
// local ANSI interpreter. Pure constants.
#pragma once

#include <array>
#include <cstdint>

namespace door::codec {

// The ANSI colour of each PC colour.
inline constexpr std::array<uint8_t, 8> kAnsiOfPc = {
    0,  // PC 0 black   -> ANSI 0 black
    4,  // PC 1 blue    -> ANSI 4 blue
    2,  // PC 2 green   -> ANSI 2 green
    6,  // PC 3 cyan    -> ANSI 6 cyan
    1,  // PC 4 red     -> ANSI 1 red
    5,  // PC 5 magenta -> ANSI 5 magenta
    3,  // PC 6 brown   -> ANSI 3 yellow (most terminals' palettes draw it brown)
    7,  // PC 7 grey    -> ANSI 7 white
};

// The PC colour of each ANSI colour.
inline constexpr std::array<uint8_t, 8> kPcOfAnsi = {
    0,  // ANSI 0 black   -> PC 0 black
    4,  // ANSI 1 red     -> PC 4 red
    2,  // ANSI 2 green   -> PC 2 green
    6,  // ANSI 3 yellow  -> PC 6 brown
    1,  // ANSI 4 blue    -> PC 1 blue
    5,  // ANSI 5 magenta -> PC 5 magenta
    3,  // ANSI 6 cyan    -> PC 3 cyan
    7,  // ANSI 7 white   -> PC 7 grey
};

constexpr bool ColorTablesAreInverse() {
  for (uint8_t pc = 0; pc < 8; ++pc) {
    if (kPcOfAnsi[kAnsiOfPc[pc]] != pc) return false;
  }
  return true;
}
static_assert(ColorTablesAreInverse(), "each colour table undoes the other");

}  // namespace door::codec
