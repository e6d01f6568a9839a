/*
 * Checks the page at each stage: the picture against the door's own screen, the HTML made from
 * known lines, the cap on rows, and the file written where ZINDO_HTML points. The first test draws
 * the same art and board twice, once through ShowBoard on the platform's screen and once through
 * BoardPicture, and compares the cells, the cursor and the scrolled rows.
 */
#include "board/board_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "board/board_file.h"
#include "door/link/status_line.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace board {
namespace {

namespace codec = door::codec;
namespace platform = door::platform;

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// The page's rows: what lies between <pre> and </pre>.
std::string PageRows(const std::string& html) {
  const size_t from = html.find("<pre>") + 5;
  return html.substr(from, html.find("</pre>") - from);
}

// The span expected for a run of one colour. Colours from 16 up are the flashing ones: 28 gives
// class f12 with the extra class k, as 28 & 15 is 12.
std::string Span(int fore, int back, const std::string& text) {
  return "<span class=\"f" + std::to_string(fore & 15) + " b" + std::to_string(back) +
         (fore >= 16 ? " k" : "") + "\">" + text + "</span>";
}

// The board's display as the door draws it on the sysop's screen, against
// the picture of the same board and art: every cell, the cursor, and the
// rows that scrolled away, the same.
TEST(BoardPicture, AgreesWithTheDoorsScreenCellForCell) {
  // Twenty rows of art and ten board lines make 30, more than the 24 that scroll, so the top of
  // the art leaves the screen.
  const std::string tall_top = [] {
    std::string art = "\x1b[0m\x1b[2J\x1b[1;36m";
    for (int i = 0; i < 20; ++i) art += "\xc9\xcd\xcd row " + std::to_string(i) + "\r\n";
    return art;
  }();
  struct Case {
    const char* what;
    // Some literals below are split after \x07 or \x0c because the next letter, c or a, would be
    // read as one more hex digit.
    std::string top, bottom;
    std::vector<std::string> lines;
  } cases[] = {
      {"art that fits",
       "\x1b[0m\x1b[2J\x1b[H\r\n   \x1b[1;33;44m TOP \x1b[0;34m\xb1\xb1\r\n\x1b[44m",
       "\x1b[0;1;30m  bottom\x1b[K\r\n\x1b[5;70Hcorner",
       {"\x03"
        "4hi",
        "no code keeps the colour",
        "\x03"
        "J\xdb\xdb",
        " ", "\x03",
        "\x03"
        "1" +
            std::string(79, 'w'),
        "\x03"
        "2" +
            std::string(100, 'x'),
        "bell\x07"
        "cr\r!",
        "\x03"
        "a lower case code",
        "\x03"
        "[blink"}},
      {"art that scrolls",
       tall_top,
       "\x1b[s\x1b[10;1Hover\x1b[u\r\nend\x0c"
       "after clear\r\n",
       {"\x03"
        "5one",
        "\x03"
        "Etwo",
        "three", "four", "five", "six", "seven", "eight", "nine", "ten"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    door::testing::FakeMachine m;
    door::testing::TempDir dir;
    GoRemote(m);
    auto& session = door::DoorSession;
    // The picture is drawn as for an ANSI caller with the status line on, so the session has to be
    // set the same way for the two screens to agree.
    session.DirectVideo = -1;
    session.StatusLineOn = -1;
    session.AnsiOn = -1;
    session.Luseransi = -1;
    session.EndTime = 100000;
    dir.Write("TOP.ANS", c.top);
    dir.Write("BOT.ANS", c.bottom);
    dir.Write("ZINDO.DAT", Lines(c.lines));
    door::DrawStatusLine();
    std::vector<codec::CellRow> door_scrolled;
    platform::Screen().KeepScrolledRows(&door_scrolled);
    ShowBoard("ZINDO.DAT");
    // Detached before door_scrolled goes out of scope, since the platform's screen outlives it and
    // would go on writing to it.
    platform::Screen().KeepScrolledRows(nullptr);

    BoardPicture picture;
    auto top = door::ArtFile::Open("TOP.ANS");
    auto bottom = door::ArtFile::Open("BOT.ANS");
    ASSERT_TRUE(top && bottom);
    picture.DrawArt(*top);
    // Read as every reader of the board reads it (a CR ends a line there).
    std::string error;
    picture.DrawLines(ReadShownLines("ZINDO.DAT", error));
    picture.DrawArt(*bottom);

    const codec::LocalScreen& door_screen = platform::Screen();
    // Row 25 is left out: the door has its status line there and the picture draws none.
    for (int row = 1; row <= 24; ++row) {
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(picture.screen().frame().at(row, col), door_screen.frame().at(row, col))
            << "row " << row << " col " << col;
      }
    }
    EXPECT_EQ(picture.screen().Row(), door_screen.Row());
    EXPECT_EQ(picture.screen().Col(), door_screen.Col());
    const std::vector<codec::CellRow> rows = picture.Rows();
    // The size must be sure first, because the comparison below reads as many rows from the
    // picture as the door scrolled away.
    ASSERT_GE(rows.size(), door_scrolled.size());
    EXPECT_TRUE(std::equal(door_scrolled.begin(), door_scrolled.end(), rows.begin()));
  }
}

TEST(BoardPageHtml, TheLinesCentredInTheirColours) {
  // The blanks before a line are (79 - width) / 2, rounded down: 38 for "hi" and for the three
  // characters of "<&>", 37 for "plain", 39 for "c". Blanks after the text are left out, so the "
  // " line is a bare line end.
  const std::string html =
      BoardPageHtml({"\x03"
                     "4hi",
                     "\x03"
                     "6<&>",
                     "plain", " ",
                     "\x03"
                     "1c",
                     "\x03"
                     "2\xc9\xcd\x01"});
  EXPECT_EQ(PageRows(html), Span(7, 0, std::string(38, ' ')) + Span(15, 1, "hi") + "\n" +
                                Span(7, 0, std::string(38, ' ')) + Span(28, 0, "&lt;&amp;&gt;") +
                                // A flashing colour ends with its line, as a background does.
                                "\n" + Span(7, 0, std::string(37, ' ') + "plain") + "\n" + "\n" +
                                Span(7, 0, std::string(39, ' ')) + Span(11, 0, "c") + "\n" +
                                // The blanks before a line are drawn in the colour so far.
                                Span(11, 0, std::string(38, ' ')) +
                                // The Ctrl-A goes, as it goes on the caller's way.
                                Span(14, 0, "<i>\u2554</i><i>\u2550</i>") + "\n");
  EXPECT_EQ(html.substr(0, 15), "<!DOCTYPE html>");
  EXPECT_NE(html.find("<title>Zindo one-liners</title>"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos) << "nothing fetched from elsewhere";
  EXPECT_NE(html.find(".f15{color:#fff}"), std::string::npos);
  EXPECT_NE(html.find(".b1{background:#0000aa}"), std::string::npos);

  // A blank board is ten empty rows, a page as tall as the board.
  EXPECT_EQ(PageRows(BoardPageHtml(std::vector<std::string>(10, " "))), std::string(10, '\n'));
}

TEST(BoardPicture, AHugeBoardMakesABoundedPage) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back("line " + std::to_string(i));
  BoardPicture picture;
  picture.DrawLines(lines);
  const auto rows = picture.Rows();
  ASSERT_EQ(rows.size(), BoardPicture::kMaxPageRows);
  std::string last;
  // Narrowing the cell to a char loses nothing here, as the lines are plain ASCII.
  for (const auto& cell : rows.back()) last += static_cast<char>(cell.ch);
  EXPECT_EQ(last.substr(35, 9), "line 2999") << "the newest rows are kept";
}

TEST(PublishBoardPage, WritesTheBoardsPageWhereZindoHtmlSays) {
  door::testing::TempDir dir;
  const std::vector<std::string> lines(10,
                                       "\x03"
                                       "3x");
  // The variable may be set where the tests run. Without it publishing does nothing and counts as
  // done.
  unsetenv("ZINDO_HTML");
  EXPECT_EQ(PublishBoardPage(lines), "");
  ASSERT_EQ(mkdir("www", 0755), 0);
  // The link's target does not exist yet, so the first page has to be made at the far end of the
  // link.
  ASSERT_EQ(symlink("www/board.html", "page.html"), 0);
  // Named as a new page is, the page's name, .new. and letters, so publishing must clear it away.
  dir.Write("www/board.html.new.Leftover1234", "half a pa");
  setenv("ZINDO_HTML", "page.html", 1);
  EXPECT_EQ(PublishBoardPage(lines), "");
  EXPECT_EQ(dir.Read("www/board.html"), BoardPageHtml(lines));
  EXPECT_FALSE(dir.Exists("www/board.html.new.Leftover1234"));
  struct stat st {};
  // lstat looks at the link itself. A page renamed over page.html would show here as a regular
  // file.
  ASSERT_EQ(lstat("page.html", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
  ASSERT_EQ(mkdir("dir.html", 0755), 0);
  setenv("ZINDO_HTML", "dir.html", 1);
  // The failure comes back as text with the path in front, and the folder is not replaced.
  EXPECT_EQ(PublishBoardPage(lines), "dir.html: not a regular file (a directory)");
  // The environment belongs to the whole process, so the setting must not reach tests run after
  // this one.
  unsetenv("ZINDO_HTML");
}

}  // namespace
}  // namespace board
