// The number at the start of a line of a drop file, a language file or a
// setting, as BBS packages really write them: padded with blanks, signed,
// with a fraction, or far too long. Pure; turning it into a field's whole
// number is door/codec/rounding.h's.
#pragma once

#include <string>

namespace door {

// The decimal number at the start of text, blanks before it skipped, 0 when
// it does not start with one; fractions allowed. Digits beyond what a
// double holds saturate rather than overflow.
double LeadingNumber(const std::string& text);

}  // namespace door
