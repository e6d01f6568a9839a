/*
 * Rounds a double to a whole number first, then clamps it to the target type before the cast.
 */
#include "door/codec/rounding.h"

#include <cmath>
#include <limits>

namespace door::codec {
namespace {

double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  // Exactly halfway, an even floor stays and an odd one goes up: -2.5 has floor -3, so it gives
  // -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

template <typename T>
T RoundInto(double value) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  const double rounded = RoundHalfEven(value);
  constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double kHigh = static_cast<double>(std::numeric_limits<T>::max());
  if (rounded <= kLow) return std::numeric_limits<T>::min();
  if (rounded >= kHigh) return std::numeric_limits<T>::max();
  return static_cast<T>(rounded);
}

}  // namespace

int16_t ToInt16(double value) {
  return RoundInto<int16_t>(value);
}
int32_t ToInt32(double value) {
  return RoundInto<int32_t>(value);
}

}  // namespace door::codec
