// A caller's age from the birth date a drop file gives (MM-DD-YY, any
// separators) and today's date from the clock. Reads nothing but its text.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Whole years since the birth date. The two-digit year is 20YY unless that
// puts the birth after today, then 19YY. A short or garbled text gives what
// its characters say (a missing or non-numeric part counts as 0).
int16_t AgeFromBirthDate(const std::string& date);

}  // namespace door
