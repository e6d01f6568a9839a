#include "door/codec/number_text.h"

namespace door::codec {
namespace {

// Widened first: the minus of the smallest number has no positive twin in
// its own type.
std::string Digits(int64_t n) {
  return std::to_string(n < 0 ? -n : n);
}

}  // namespace

std::string NumberText(int16_t n) {
  return Digits(n);
}
std::string LongText(int32_t n) {
  return Digits(n);
}

std::string SignedText(int32_t n) {
  std::string text = n >= 0 ? " " : "";
  text += std::to_string(n);
  return text;
}

}  // namespace door::codec
