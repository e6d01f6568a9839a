/*
 * Holds the rules for a line's bytes, colour answers, forbidden words and shown length. One
 * byte-range test serves both the key list and the single-character check, so the two agree. The
 * search that returns a word alone wraps the one that also gives its line number. No function
 * keeps state between calls.
 */
#include "board/line_rules.h"

#include "board/startup.h"
#include "door/codec/coded_text.h"
#include "door/codec/decimal.h"
#include "door/input/allowed_keys.h"
#include "door/session/terminal_controls.h"

namespace board {
namespace {

bool HighTextByte(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xFE);
}

}  // namespace

std::string TextKeys() {
  std::string keys = door::DefaultKeys + "/";
  // An int counter, because an unsigned char would wrap from 0xFF to 0 and the loop would never
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (HighTextByte(static_cast<unsigned char>(byte))) keys += static_cast<char>(byte);
  }
  return keys;
}

bool IsTextCharacter(char c) {
  // Without the cast, a signed char would hold 0x80 and up as negative numbers, outside both
  // ranges.
  return c == '/' || HighTextByte(static_cast<unsigned char>(c)) ||
         door::DefaultKeys.find(c) != std::string::npos;
}

std::optional<char> ColorCodeForAnswer(const std::string& answer) {
  const std::optional<uint32_t> number = door::codec::WholeDecimal(answer, 36);
  if (!number) return std::nullopt;
  const int n = static_cast<int>(*number);
  if (n < 10) return static_cast<char>('0' + n);
  // 10 gives 'A' and 35 gives 'A' + 25, 'Z'; only 36 is left for '['.
  if (n < 36) return static_cast<char>('A' + (n - 10));
  return '[';
}

std::optional<ForbiddenWord> FindForbiddenWord(const std::vector<std::string>& words,
                                               const std::string& text) {
  const std::string upper_text = UpperAscii(text);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // npos covers the empty word too. Skipped lines still advance i, so the reported line number
    // counts them.
    if (word.find_first_not_of(" \t") == std::string::npos) continue;
    if (upper_text.find(UpperAscii(word)) != std::string::npos) return ForbiddenWord{word, i + 1};
  }
  return std::nullopt;
}

std::optional<std::string> ForbiddenWordAmong(const std::vector<std::string>& words,
                                              const std::string& text) {
  if (auto found = FindForbiddenWord(words, text)) return found->word;
  return std::nullopt;
}

std::string ShownBoardLine(const std::string& line) {
  return door::codec::CenterText(door::StripTerminalControls(line));
}

std::string CutShown(const std::string& text, size_t count) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == door::codec::kColorCode) {
      // A code at the very end colours nothing and goes.
      if (i + 1 < text.size()) out += text.substr(i, 2);
      // Together with the loop's own step this passes both bytes of the code, so neither counts as
      // shown.
      ++i;
      continue;
    }
    if (shown == count) break;
    out += text[i];
    ++shown;
  }
  return out;
}

}  // namespace board
