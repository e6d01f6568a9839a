/*
 * Leads the caller from a yes or no to a finished one-liner. EnterOneLiner runs two nested loops:
 * the outer one takes the text and tests it for forbidden words, the inner one adds a colour,
 * shows the result and asks what to do with it. What it returns is Ctrl-C, one colour character
 * and the text; saving that is left to the code that calls it.
 */
#include "board/entry.h"

#include "board/screens.h"
#include "board/startup.h"
#include "door/codec/coded_text.h"
#include "door/input/line_editor.h"
#include "door/input/pause.h"
#include "door/input/prompt.h"
#include "door/output/print_line.h"
#include "door/output/text_output.h"
#include "door/session/file_exists.h"
#include "door/session/text_lines.h"

namespace board {
namespace {

// clang-format off: one menu row a line, as the caller sees them
constexpr const char* kColorMenu[] = {
    "      0 = grey on black",           "      1 = intense cyan on black",
    "      2 = intense yellow on black", "      3 = magenta on black",
    "      4 = intense white on blue",   "      5 = green on black",
    "      6 = flashing red on black",   "      7 = blue on black",
    "      8 = intense white on black",  "      9 = intense green on black",
    "      10 ~ 36 Extended Colors....",
};
// clang-format on

std::string TypeText() {
  door::PrintText("Enter your one-liner below (Color choices follow): ");
  door::NewLine();
  std::string line;
  int16_t length = 80;
  std::string allowed = TextKeys();
  door::GetInputWatched("", "", line, length, allowed);
  return line;
}

char AskColor() {
  door::PrintText("\x0c");
  for (const char* line : kColorMenu) door::PrintLine(line, 0, 1);
  door::NewLine();
  // Asked again until the answer names a colour: an empty answer would
  // otherwise make the first character of the text the colour code.
  for (;;) {
    // Declared inside the loop so that each new try starts empty, not with the rejected answer.
    std::string answer;
    int16_t length = 2;
    std::string allowed = "0123456789";
    door::GetInputWatched("", "What Color would you like your oneliner to be? ", answer, length,
                          allowed);
    // Two digits can spell numbers up to 99 while the menu ends at 36, so the key filter alone
    // isn't enough.
    if (auto code = ColorCodeForAnswer(answer)) return *code;
  }
}

std::string AskChoice() {
  std::string answer;
  int16_t length = 0;
  // Both cases are let through and made capitals on return, so EnterOneLiner compares with "C" and
  // "K" only; A, Enter and anything else accept.
  std::string allowed = "CcKkAa\r";
  // clang-format off: a colour code and the text it colours kept together
  door::GetInputWatched("",
                        "(\x03"
                        "8C\x03"
                        "0)hange One liner, (\x03"
                        "8K\x03"
                        "0)olor change, "
                        "(\x03"
                        "8ENTER\x03"
                        "0) Accepts\x03"
                        "3?\x03"
                        "0  ",
                        answer, length, allowed);
  // clang-format on
  return UpperAscii(answer);
}

}  // namespace

std::optional<std::string> ForbiddenWordIn(const std::string& text) {
  // Not a mere question: this test deletes an empty list file. The list is read afresh on each
  // call, so an edited list counts from the next line typed.
  if (!door::FileExists(kForbiddenWordsName)) return std::nullopt;
  return ForbiddenWordAmong(door::ReadTextLines(kForbiddenWordsName, kMaxForbiddenWords), text);
}

bool AskToPost() {
  std::string answer;
  int16_t length = 0;
  std::string allowed = "YyNn\r";
  door::GetInput("",
                 door::codec::CenterText("Would you like to enter a one-liner\x03"
                                         "8?"),
                 answer, length, allowed);
  // N, Enter or an empty answer all mean no.
  return UpperAscii(answer) == "Y";
}

std::optional<std::string> EnterOneLiner() {
  for (;;) {
    std::string line = TypeText();
    if (auto word = ForbiddenWordIn(line)) {
      door::NewLine();
      door::NewLine();
      ShowLine(*word + " is not allowed in your one-liner. ");
      door::NewLine();
      door::Pause();
      continue;
    }
    // An empty line contains no forbidden word, so it gets past the test above and ends the
    // dialogue here.
    if (line.empty()) return std::nullopt;
    for (;;) {
      // Starting from a std::string matters: a literal plus a char would move a pointer. Code '2'
      // and text "hi" give four bytes: 0x03, '2', 'h', 'i'.
      std::string stored = std::string("\x03") + AskColor() + line;
      door::NewLine();
      door::NewLine();
      ShowLine(
          "\x03"
          "1This is an example of what your online will look like: ");
      door::NewLine();
      ShowLine(stored);
      door::NewLine();
      std::string choice = AskChoice();
      // Leaves the inner loop only, so the text is typed anew and tested again for forbidden
      // words.
      if (choice == "C") break;
      // Keeps the text, which has passed the word test already, and asks just for the colour.
      if (choice == "K") continue;
      return stored;
    }
  }
}

}  // namespace board
