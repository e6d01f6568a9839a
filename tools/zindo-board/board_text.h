// What the board tool shows and takes in: a board's lines as a caller sees
// them (each line's colour, its text as UTF-8), numbered for the sysop's
// terminal or as JSON for scripts; and a line the sysop types in UTF-8,
// turned into the code page 437 line a caller could have typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_authors.h"
#include "door/output/colors.h"

namespace zindo_board {

// A run of a line's text (code page 437) in one colour.
struct Piece {
  door::ColorPairValue pair;
  std::string text;
};

// A board line as the board shows it.
struct ShownLine {
  // The colour of the code the line starts with, as a colour answer (0-36;
  // a code outside the table shows as 0 does), or nothing when the line
  // has no code of its own at its start.
  std::optional<int> colour;
  // The colour its first character shows in.
  door::ColorPairValue start;
  std::vector<Piece> pieces;
};

// The lines in the order the board shows them. A line goes on in the
// colour the line before it left, less a background, which ends with its
// line; each code changes the colour from where it stands.
std::vector<ShownLine> ShowLines(const std::vector<std::string>& lines);

// The glyphs of code page 437 text as UTF-8: every byte, control bytes
// included, is its PC glyph, so nothing reaches a terminal as a control.
std::string Utf8(std::string_view cp437);

// The list: one line per board line, its number (1 the newest), the colour
// answer of its code ("-" for none) and its text, then for a line whose
// author is known "  -- AUTHOR", "@BBS" for a line from the network, and
// its date in brackets; in its colours as SGR sequences when `colour`, else
// plain. `authors` holds one for each line, or none.
std::string ListText(const std::vector<std::string>& lines, bool colour,
                     const std::vector<board::LineAuthor>& authors = {});

// The lines as JSON: an array of {number, colour (null for none),
// foreground, background, blink, text, author, system, date, msgid}, the
// last four null where not known.
std::string JsonText(const std::vector<std::string>& lines,
                     const std::vector<board::LineAuthor>& authors = {});

// TEXT as the line a caller would have typed: UTF-8 turned into code page
// 437, only the characters the board's text prompt takes (board::TextKeys),
// at most 78 of them, and
// not empty. Nothing, with the reason in `refusal`, when it cannot be.
std::optional<std::string> TypedLine(std::string_view utf8, std::string& refusal);

}  // namespace zindo_board
