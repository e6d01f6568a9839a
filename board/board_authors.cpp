/*
 * Turns board lines and their authors into the side file's text and back, then joins the two for
 * display. AuthorsContents escapes each field and ReadAuthors undoes that through Fields, so texts
 * can be compared exactly. MatchAuthors relies on this to pair records with the board's present
 * lines, and WithAuthor adds the name found to a line.
 */
#include "board/board_authors.h"

#include <string_view>

#include "board/line_rules.h"
#include "door/codec/coded_text.h"

namespace board {
namespace {

constexpr const char* kHeading = "# Zindo: who wrote each line of ZINDO.DAT, newest first\r\n";
// A record's fields: text, author, system, date, msgid.
constexpr size_t kFields = 5;

void Escaped(std::string_view field, std::string& out) {
  for (char c : field) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

// A record's fields, or fewer than kFields when the line is none.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      // A fifth tab would open a sixth field, so the line is no record; the empty result fails the
      // caller's count check.
      if (fields.size() == kFields) return {};
      fields.emplace_back();
      continue;
    }
    // Counts decoded characters: an escaped tab is two in the file but one here.
    if (fields.back().size() >= kLongestField) return {};
    if (c != '\\' || i + 1 == line.size()) {
      fields.back() += c;
      continue;
    }
    const char next = line[++i];
    // Any other character after a backslash stands for itself, which is also how a doubled
    // backslash gives one.
    fields.back() += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return fields;
}

}  // namespace

std::string AuthorsContents(const std::vector<AuthoredLine>& lines) {
  std::string out = kHeading;
  for (const AuthoredLine& line : lines) {
    if (!line.by.known()) continue;
    for (const std::string* field :
         {&line.text, &line.by.author, &line.by.system, &line.by.date, &line.by.msgid}) {
      if (field != &line.text) out += '\t';
      Escaped(*field, out);
    }
    out += "\r\n";
  }
  return out;
}

std::vector<AuthoredLine> ReadAuthors(const std::vector<std::string>& lines) {
  std::vector<AuthoredLine> records;
  for (const std::string& line : lines) {
    if (records.size() == kMostRecords) break;
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> fields = Fields(line);
    if (fields.size() != kFields) continue;
    records.push_back(
        {std::move(fields[0]),
         {std::move(fields[1]), std::move(fields[2]), std::move(fields[3]), std::move(fields[4])}});
  }
  return records;
}

std::vector<LineAuthor> MatchAuthors(const std::vector<std::string>& lines,
                                     const std::vector<AuthoredLine>& records) {
  std::vector<LineAuthor> authors(lines.size());
  std::vector<bool> taken(records.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t r = 0; r < records.size(); ++r) {
      if (taken[r] || records[r].text != lines[i]) continue;
      taken[r] = true;
      authors[i] = records[r].by;
      break;
    }
  }
  return authors;
}

std::string WithAuthor(const std::string& line, const LineAuthor& by) {
  if (by.author.empty()) return line;
  // The names come from drop files and other BBSes: no colour code of theirs
  // may change the line's look.
  std::string who = "-- " + door::codec::StripCodes(by.author);
  // Our own callers' lines may carry a system too, but no MSGID, so they show the name alone.
  if (!by.msgid.empty() && !by.system.empty()) who += "@" + door::codec::StripCodes(by.system);
  // The leading dashes and blank count too, which leaves 29 characters for the names; a long
  // author pushes the BBS out.
  if (who.size() > kAuthorShownChars) who.resize(kAuthorShownChars);
  // With who at most 32 long the width left is never below 45; for "-- Bob" it is 71, and 71 + 2 +
  // 6 makes 79. The colour code is split in two because \x03 would take the 0 as another hex
  // digit.
  return CutShown(line, kShownColumns - 2 - who.size()) +
         "  \x03"
         "0" +
         who;
}

std::vector<std::string> ShownTexts(const std::vector<AuthoredLine>& lines, bool authors) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const AuthoredLine& line : lines) {
    texts.push_back(authors ? WithAuthor(line.text, line.by) : line.text);
  }
  return texts;
}

}  // namespace board
