#include "board/line_rules.h"

#include "board/startup.h"

namespace board {

std::optional<char> ColorCodeForAnswer(const std::string& answer) {
  if (answer.empty() || answer.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : answer) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > 36) return std::nullopt;
  if (n < 10) return static_cast<char>('0' + n);
  if (n < 36) return static_cast<char>('A' + (n - 10));
  return '[';
}

std::optional<std::string> ForbiddenWordAmong(const std::vector<std::string>& words,
                                              const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::string upper_text = UpperAscii(text);
  for (const std::string& word : words) {
    if (upper_text.find(UpperAscii(word)) != std::string::npos) return word;
  }
  return std::nullopt;
}

}  // namespace board
