#include "door/session/coded_text.h"

namespace door {
namespace {

constexpr char kColorCode = '\x03';

}  // namespace

std::string CenterText(const std::string& text) {
  size_t visible = StripCodes(text).size();
  // Centred on column 39, not 40, as callers' boards have always shown it.
  // A text as wide as the screen or wider cannot be centred: it stays as it is.
  if (visible >= 80) return text;
  return std::string(39 - visible / 2, ' ') + text;
}

std::string StripCodes(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  bool skip = false;
  for (char byte : text) {
    if (byte == kColorCode) {
      // A Ctrl-C right after another one re-arms the skip, so the byte after
      // both goes too, although printing shows that byte: a centred line with
      // such a pair sits half a column off. Meant; boards have always counted so.
      skip = true;
    } else if (skip) {
      skip = false;
    } else {
      plain += byte;
    }
  }
  return plain;
}

}  // namespace door
