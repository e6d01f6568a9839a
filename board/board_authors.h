// Who wrote each board line: the caller's name or the network post's, the
// BBS it came from, when, and a network line's MSGID, kept in ZINDO.WHO
// beside the board by the same change, under the same lock. The board file
// keeps its own form (ten lines of colour codes and text), so a board that
// something else changed (an older door, an editor) still reads: its
// records are matched to lines by their text, and a line with none has no
// author, never another line's. Pure: the bytes of the side file only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace board {

struct LineAuthor {
  std::string author;  // as the drop file or the network post gives it
  std::string system;  // the BBS the line came from; empty for our own callers without a network
  std::string date;    // UTC, as YYYY-MM-DDTHH:MM:SSZ
  std::string msgid;   // a network line's MSGID ("21:1/100 37aab600"); empty for our own
  bool known() const { return !author.empty() || !system.empty() || !msgid.empty(); }
  bool operator==(const LineAuthor&) const = default;
};

inline constexpr const char* kAuthorsName = "ZINDO.WHO";

// A board line and who wrote it, as a change hands them on.
struct AuthoredLine {
  std::string text;
  LineAuthor by;
};

// The side file for the lines, newest first: a heading comment, then one
// record for each line whose author is known (its text first, so it can be
// matched again), fields apart by tabs, a backslash, tab, CR or LF inside
// a field written as \\, \t, \r, \n; CR LF ends.
std::string AuthorsContents(const std::vector<AuthoredLine>& lines);

// The records of a side file's lines (text_lines.h reads them), in file
// order; lines that are no record are passed over.
std::vector<AuthoredLine> ReadAuthors(const std::vector<std::string>& lines);
// Lines of a side file read: a file blown up by hand costs no more.
inline constexpr size_t kMostRecords = 1000;
// No field of a record the door writes is longer than a board line it
// reads; a record line is at most five of them, escaped.
inline constexpr size_t kLongestField = 4096;
inline constexpr size_t kLongestRecord = 5 * 2 * kLongestField + 4;

// Each of `lines` with its author: the first record not yet taken whose
// text is the line's, in the order `records` come. Lines with no record get
// an unknown author.
std::vector<LineAuthor> MatchAuthors(const std::vector<std::string>& lines,
                                     const std::vector<AuthoredLine>& records);

// A line as it shows with its author, for a board that shows authors: the
// text, two blanks, then in grey "-- AUTHOR" and for a line from another
// BBS "@BBS", the whole within the 79 columns the board centres lines in
// (the author's part kept to kAuthorShownChars, the text cut to what is
// left). A line with no author shows as it is.
std::string WithAuthor(const std::string& line, const LineAuthor& by);
inline constexpr size_t kShownColumns = 79;
// The lines' texts, each WithAuthor when `authors`.
std::vector<std::string> ShownTexts(const std::vector<AuthoredLine>& lines, bool authors);
inline constexpr size_t kAuthorShownChars = 32;

}  // namespace board
