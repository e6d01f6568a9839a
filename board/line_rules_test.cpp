#include "board/line_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "door/input/allowed_keys.h"

namespace board {
namespace {

TEST(ColorCodeForAnswer, OneOrTwoDigitsUpTo36) {
  struct Case {
    const char* answer;
    std::optional<char> code;
  } cases[] = {
      {"0", '0'},           {"4", '4'},         {"9", '9'},           {"05", '5'},
      {"10", 'A'},          {"35", 'Z'},        {"36", '['},          {"37", std::nullopt},
      {"99", std::nullopt}, {"", std::nullopt}, {"1a", std::nullopt}, {"005", std::nullopt},
  };
  // The answer is printed on a failure, since all cases share this line. 005 is refused for its
  // third digit, although its value is in range.
  for (const auto& c : cases) EXPECT_EQ(ColorCodeForAnswer(c.answer), c.code) << c.answer;
}

TEST(TextKeys, PrintableAsciiButFiveAndCodePageLettersAndSigns) {
  const std::string keys = TextKeys();
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool ascii =
        byte >= 0x20 && byte <= 0x7e && std::string("\"<>`~").find(c) == std::string::npos;
    const bool letter_or_sign = (byte >= 0x80 && byte <= 0xaf) || (byte >= 0xe0 && byte <= 0xfe);
    const bool want = ascii || letter_or_sign;
    EXPECT_EQ(IsTextCharacter(c), want) << "byte " << byte;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), c), want ? 1 : 0) << "byte " << byte;
  }
  // The editor's own set first, for other doors' prompts as it always was.
  EXPECT_EQ(keys.substr(0, door::DefaultKeys.size()), door::DefaultKeys);
}

TEST(ForbiddenWordAmong, SubstringInAnyCaseFirstWordWins) {
  const std::vector<std::string> words = {"cat", "dog"};
  EXPECT_EQ(ForbiddenWordAmong(words, "Hotdogs"), "dog");
  EXPECT_EQ(ForbiddenWordAmong(words, "dog and CAT"), "cat");
  EXPECT_EQ(ForbiddenWordAmong(words, "a fine line"), std::nullopt);
  // Only a to z change case: code page 437 letters are compared as they are.
  EXPECT_EQ(ForbiddenWordAmong({"\x82t\x82"}, "\x90T\x90"), std::nullopt);
  EXPECT_EQ(ForbiddenWordAmong({"zebra", "", "cat"}, "cat"), "cat");
  EXPECT_EQ(ForbiddenWordAmong({""}, ""), std::nullopt);
}

// A list as sysops leave it: a blank line at its end, between its words, or
// one of blanks only. Those lines forbid nothing; blanks inside a phrase
// still count, and the line number is the word's line in the file.
TEST(FindForbiddenWord, BlankLinesForbidNothing) {
  // "spam\r\nwarez\r\n\r\n" as the door reads it: the empty last line.
  const std::vector<std::string> trailing = {"spam", "warez", ""};
  const std::vector<std::string> among = {"", "   ", "\t", "hot dog", " ", "cat", ""};
  struct Case {
    const std::vector<std::string>* words;
    const char* text;
    std::optional<std::string> word;
    size_t line;
  } cases[] = {
      {&trailing, "Hello, world!", std::nullopt, 0},
      {&trailing, "cheap WAREZ here", "warez", 2},
      {&trailing, "", std::nullopt, 0},
      {&among, "a fine line", std::nullopt, 0},
      {&among, "my hotdog", std::nullopt, 0},  // the phrase's blank counts
      {&among, "a HOT DOG stand", "hot dog", 4},
      {&among, "the cat", "cat", 6},
      {&among, "   ", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ForbiddenWord> found = FindForbiddenWord(*c.words, c.text);
    ASSERT_EQ(found.has_value(), c.word.has_value());
    EXPECT_EQ(ForbiddenWordAmong(*c.words, c.text), c.word);
    if (found) {
      EXPECT_EQ(found->word, *c.word);
      EXPECT_EQ(found->line, c.line);
    }
  }
}

TEST(ShownBoardLine, ControlsGoBeforeTheCentringCounts) {
  // A title string of 20 bytes would push the line 10 columns off centre.
  EXPECT_EQ(ShownBoardLine("\x1b]0;a window title\x07hi"), std::string(38, ' ') + "hi");
  EXPECT_EQ(ShownBoardLine("\x03"
                           "4hi"),
            std::string(38, ' ') +
                "\x03"
                "4hi");
  EXPECT_EQ(ShownBoardLine(" "), std::string(39, ' ') + " ");
}

}  // namespace
}  // namespace board
