/*
 * Keeps the span from the first to the last non-blank; empty or all-blank text comes back empty.
 */
#include "door/session/trim_text.h"

namespace door {

std::string TrimText(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace door
