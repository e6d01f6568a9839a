// Decimal numbers in text that comes from outside (a line name, a socket
// name, a setting, a caller's answer): plain ASCII digits only, no sign, no
// blanks, never an overflow, and never a loop longer than the text.
// Pure: no locale, no errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace door::codec {

// The number `text` is, when it is all digits (at least one), has no more
// digits than `most` has, and is at most `most`: "7", "007" and "65535"
// within 65535, but not "0065535", "65536", "", "+7" or "7 ". A number
// padded to more digits than the largest allowed is refused like one too
// large, which also keeps the loop as short as `most` is wide.
std::optional<uint32_t> WholeDecimal(std::string_view text, uint32_t most);

// The run of digits at the front of `text` as a number that saturates at
// `most` (a 40-digit run is `most`, not an overflow). Returns how many
// digits there were, 0 when `text` does not start with one (`value` is then
// 0). The saturation stops the arithmetic, not the scan: every digit of the
// run is counted, so the caller learns where the run ends.
size_t LeadingDecimal(std::string_view text, uint32_t most, uint32_t& value);

// Whether `c` is an ASCII digit.
constexpr bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace door::codec
