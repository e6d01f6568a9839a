#include "door/session/leading_number.h"

#include "door/codec/decimal.h"

namespace door {
namespace {

// Past this the value is far beyond any field and the remaining digits
// change nothing: stop looking instead of walking a line of digits.
constexpr double kNumberCeiling = 1e18;
// Fraction digits beyond what a double can tell apart are not looked at.
constexpr int kMaxFractionDigits = 15;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

double LeadingNumber(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0.0;
  // Leading zeros add nothing and cannot reach the ceiling; every other
  // digit multiplies by ten, so at most 19 of them are looked at.
  while (i < n && codec::IsDecimalDigit(text[i])) {
    if (value >= kNumberCeiling) return negative ? -kNumberCeiling : kNumberCeiling;
    value = value * 10.0 + (text[i] - '0');
    ++i;
  }
  if (i < n && text[i] == '.') {
    ++i;
    double scale = 0.1;
    for (int d = 0; d < kMaxFractionDigits && i < n && codec::IsDecimalDigit(text[i]); ++d, ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10.0;
    }
  }
  return negative ? -value : value;
}

}  // namespace door
