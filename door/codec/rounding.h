// Whole numbers from fractional ones, as the drop files and the clock need
// them: to the nearest, halves to the even one, clamped into the type's
// range, and NaN as 0, so a reading or a field of any size gives a bounded
// count. Pure.
#pragma once

#include <cstdint>

namespace door::codec {

int16_t ToInt16(double value);
int32_t ToInt32(double value);

}  // namespace door::codec
