// Playing cards, 9 columns by 7 rows, on both screens.
#pragma once

#include <cstdint>

namespace door {

// Draws a card with its top left corner at `row`, `column` on both screens:
// `card` 1-13 hearts, 14-26 diamonds, 27-39 spades, 40-52 clubs (ace to
// king in each, and `card` is left holding 1-13), 0 the Joker, below 0 the
// card's back; above 52 draws nothing. Ends in colour 0 on a new line.
void DrawCard(int16_t row, int16_t column, int16_t& card);

}  // namespace door
