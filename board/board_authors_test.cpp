/*
 * Checks the side file's round trip and the matching of records to lines, on strings in memory
 * alone. Contents are written, split at their line ends and read back, so an escaping mistake on
 * either side shows as a difference. Malformed records and repeated texts have tests of their own.
 */
#include "board/board_authors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board {
namespace {

// Takes contents whose every line ends in CR LF, as AuthorsContents writes them, and drops the
// ends so that they do not become part of the last field.
std::vector<std::string> SplitLines(const std::string& contents) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < contents.size()) {
    const size_t end = contents.find("\r\n", at);
    lines.push_back(contents.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(AuthorsContents, OneRecordALineWithAKnownAuthorFieldsEscaped) {
  const std::vector<AuthoredLine> lines = {
      {"\x03"
       "4Hello there",
       {"Dana Kowalski", "", "2027-01-01T14:30:00Z", ""}},
      {" ", {}},
      {"\x03"
       "9tab\there\\",
       {"Al\\ice", "Test BBS A", "2027-01-01T13:31:34Z", "21:1/100 37aab600"}},
  };
  const std::string contents = AuthorsContents(lines);
  EXPECT_EQ(contents,
            "# Zindo: who wrote each line of ZINDO.DAT, newest first\r\n"
            "\x03"
            "4Hello there\tDana Kowalski\t\t2027-01-01T14:30:00Z\t\r\n"
            "\x03"
            "9tab\\there\\\\\tAl\\\\ice\tTest BBS A\t2027-01-01T13:31:34Z\t"
            "21:1/100 37aab600\r\n");
  const std::vector<AuthoredLine> back = ReadAuthors(SplitLines(contents));
  // Two records for three lines: the blank one has no author and was left out, so back[1] pairs
  // with lines[2].
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].text, lines[0].text);
  EXPECT_EQ(back[0].by, lines[0].by);
  EXPECT_EQ(back[1].text, lines[2].text);
  EXPECT_EQ(back[1].by, lines[2].by);
}

TEST(ReadAuthors, LinesThatAreNoRecordArePassedOver) {
  const std::vector<AuthoredLine> records = ReadAuthors({
      "# a comment",
      "",
      "too\tfew\tfields",
      "too\tmany\tfields\there\tand\there",
      std::string(kLongestField + 1, 'x') + "\ta\tb\tc\td",
      "line\\r\\nwith ends\tBob\tB\t2027-01-01T00:00:00Z\t",
  });
  // Only the last line passes: three fields, six fields and a text of 4097 characters against a
  // limit of 4096 all fail.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, "line\r\nwith ends");
  EXPECT_EQ(records[0].by.author, "Bob");
}

TEST(MatchAuthors, ByTextInOrderEachRecordOnce) {
  const std::vector<AuthoredLine> records = {
      {"same", {"First", "", "", ""}},
      {"other", {"Other", "", "", ""}},
      {"same", {"Second", "", "", ""}},
  };
  // A line nobody recorded (a board edited by hand) has no author, and a
  // text twice takes its records in order.
  const std::vector<LineAuthor> authors =
      MatchAuthors({"same", "by hand", "same", "same", "other"}, records);
  ASSERT_EQ(authors.size(), 5u);
  EXPECT_EQ(authors[0].author, "First");
  EXPECT_FALSE(authors[1].known());
  EXPECT_EQ(authors[2].author, "Second");
  // Both "same" records are taken by now, so the third such line gets none.
  EXPECT_FALSE(authors[3].known());
  EXPECT_EQ(authors[4].author, "Other");
}

}  // namespace
}  // namespace board
