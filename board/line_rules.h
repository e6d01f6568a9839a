// What a one-liner may be, the same for a caller's post and for a line the
// sysop adds with zindo-board: the colour answers and the code characters
// they give, the forbidden words, and a board line as it is shown. Pure: it
// reads no file and shows nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace board {

// The forbidden-word list, beside the board in the node's directory.
inline constexpr const char* kForbiddenWordsName = "Bad.wrd";
// A list longer than this is a mistake; the words past it are not tested.
inline constexpr size_t kMaxForbiddenWords = 100000;
// The most characters a caller's line holds: the editor's guide line.
inline constexpr size_t kLineChars = 78;

// The characters a one-liner may hold, the same for the caller's editor and
// for zindo-board: DefaultKeys, "/", and code page 437's letters and signs
// above 127 (0x80-0xAF: accented letters, currency signs, the ordinal
// marks, inverted ? and !, halves and quarters, guillemets; 0xE0-0xFE:
// Greek letters and mathematical signs). Not the box and block pieces
// 0xB0-0xDF, which draw rather than write, nor 0xFF, a blank that a
// forbidden word would not see as one. Double quote, "<", ">", the
// backquote and the tilde stay out: a line goes to other BBSes in network
// posts, whose readers may take them for markup or colour codes.
std::string TextKeys();
bool IsTextCharacter(char c);

// The code character for a colour answer of 0 to 36 in one or two digits
// ("05" is 5), or nothing for an empty answer or one above 36.
std::optional<char> ColorCodeForAnswer(const std::string& answer);

// A forbidden word found in a text: the word as the list holds it, and its
// line in the list (the first line is 1).
struct ForbiddenWord {
  std::string word;
  size_t line = 0;
};

// The first of `words` (the list's lines, in order) found in text, both
// compared in capitals, or nothing. A line that is empty or holds only
// blanks forbids nothing: such a word occurs in every text, and one stray
// line end at the end of the list would lock every caller out.
std::optional<ForbiddenWord> FindForbiddenWord(const std::vector<std::string>& words,
                                               const std::string& text);
// The same, the word alone.
std::optional<std::string> ForbiddenWordAmong(const std::vector<std::string>& words,
                                              const std::string& text);

// A line of the board as the board shows it, to the caller, on the sysop's
// screen and on the web page: anything in it that acts on a terminal rather
// than the screen taken out, since whoever can write the node's directory
// can plant such bytes in the file, then centred by what shows.
std::string ShownBoardLine(const std::string& line);

// A colour-coded text cut to `count` characters that show, each colour code
// kept where it colours what stays.
std::string CutShown(const std::string& text, size_t count);

}  // namespace board
