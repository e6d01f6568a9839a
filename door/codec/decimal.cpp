#include "door/codec/decimal.h"

namespace door::codec {
namespace {

size_t DigitsOf(uint32_t n) {
  size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

std::optional<uint32_t> WholeDecimal(std::string_view text, uint32_t most) {
  // Ten digits at the most: their value fits 64 bits whatever they are.
  if (text.empty() || text.size() > DigitsOf(most)) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > most) return std::nullopt;
  return static_cast<uint32_t>(value);
}

size_t LeadingDecimal(std::string_view text, uint32_t most, uint32_t& value) {
  uint64_t number = 0;
  size_t digits = 0;
  for (; digits < text.size() && IsDecimalDigit(text[digits]); ++digits) {
    // Bounded by `most` before every step, so the product stays in 64 bits.
    number = number * 10 + static_cast<uint64_t>(text[digits] - '0');
    if (number > most) number = most;
  }
  value = static_cast<uint32_t>(number);
  return digits;
}

}  // namespace door::codec
