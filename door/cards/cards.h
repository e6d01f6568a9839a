// Playing cards, 9 columns by 7 rows, on both screens.
#pragma once

#include <cstdint>

namespace door {

void DrawCard(int16_t row, int16_t column, int16_t& card);

}  // namespace door
