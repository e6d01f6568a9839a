/*
 * Checks the local text screen from outside: tests set colour, cursor and text area, write bytes,
 * then compare cells, row text, cursor and bell count. The fixture tests cover one rule at a time,
 * such as late wrapping, clamping or what a scroll leaves alone, on a fresh screen each. The later
 * ones aim at the ring that holds the text area's rows. There the order of reads matters: frame()
 * puts the ring in order, so RowText is called first wherever a turned ring is to be tested. The
 * longest test runs a table of scrolls against a plain array of rows.
 */
#include "door/codec/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door::codec {
namespace {

class LocalScreenTest : public ::testing::Test {
 protected:
  // The row's text without its trailing blanks.
  std::string Row(int row) const {
    // RowText gives all 80 bytes. Trimming lets a blank row compare equal to "", but it also hides
    // the colour of blanks, so tests that care about colour read cells from frame() instead.
    std::string text = screen.RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // A pending wrap does not show here: after the 80th glyph the column is still 80, just as after
  // Locate(row, 80). Only the next write tells the two apart.
  void ExpectCursor(int row, int col) const {
    EXPECT_EQ(screen.Row(), row);
    EXPECT_EQ(screen.Col(), col);
  }
  // Fills every row with its own letter, so scrolls show which rows moved.
  void FillRows() {
    // Row 1 gets 'A', row 24 'X' and row 25 'Y'. One glyph in column 1 never reaches the wrap, so
    // filling row 25 scrolls nothing even while the text area is the whole screen.
    for (int r = 1; r <= kScreenRows; ++r) {
      screen.Locate(r, 1);
      screen.Write(std::string(1, static_cast<char>('A' + r - 1)));
    }
  }

  LocalScreen screen;
};

TEST_F(LocalScreenTest, GlyphGoesAtCursorInCurrentColourAndAdvances) {
  screen.SetColor(14, 1);
  screen.Locate(3, 10);
  screen.Write("Hi");
  EXPECT_EQ(screen.frame().at(3, 10), (Cell{'H', 14, 1}));
  EXPECT_EQ(screen.frame().at(3, 11), (Cell{'i', 14, 1}));
  // The cell after the text keeps the default 7 on 0: SetColor affects only cells written later,
  // not the one the cursor rests on.
  EXPECT_EQ(screen.frame().at(3, 12), (Cell{' ', 7, 0}));
  ExpectCursor(3, 12);
}

TEST_F(LocalScreenTest, WrapAfterColumn80WaitsForTheNextGlyph) {
  screen.Write(std::string(80, 'x'));
  ExpectCursor(1, 80);
  // The 81st glyph triggers the wrap: it lands in row 2, column 1, and leaves the cursor in column
  // 2.
  screen.Write("y");
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), "y");
  ExpectCursor(2, 2);
}

TEST_F(LocalScreenTest, FullRowThenLineEndIsOneLine) {
  screen.Write(std::string(80, 'x'));
  // The line end uses up the pending wrap. If both counted, the cursor would end on row 3 and each
  // full line would be followed by an empty one.
  screen.NewLine();
  ExpectCursor(2, 1);
  screen.Locate(5, 1);
  screen.Write(std::string(80, 'x') + "\r");
  ExpectCursor(6, 1);
}

TEST_F(LocalScreenTest, FullRow25ScrollsNothing) {
  FillRows();
  screen.SetTextArea(1, 24);
  screen.Locate(25, 1);
  // Exactly 80 glyphs, so the last one only leaves a wrap pending and the cursor stays in column
  // 80.
  screen.Write(std::string(80, '='));
  EXPECT_EQ(Row(1), "A");
  EXPECT_EQ(Row(24), "X");
  EXPECT_EQ(Row(25), std::string(80, '='));
  ExpectCursor(25, 80);
}

TEST_F(LocalScreenTest, FullRow25ScrollsNothingWithTheWholeScreenAsTextArea) {
  // The status line is drawn with the area lifted to rows 1-25.
  FillRows();
  screen.Locate(25, 1);
  // Row 25 is now the bottom of the scrolling area, so wrapping as soon as column 80 is written
  // would push 'A' off the top and leave "B" in row 1.
  screen.Write(std::string(80, '='));
  EXPECT_EQ(Row(1), "A");
  EXPECT_EQ(Row(25), std::string(80, '='));
}

TEST_F(LocalScreenTest, WrapOnTheBottomRowOfTheTextAreaScrollsIt) {
  FillRows();
  screen.SetTextArea(1, 24);
  screen.Locate(24, 1);
  // The 80 x's replace row 24's letter, then 'z' forces the wrap. The area scrolls first, which
  // carries the x's up to row 23, and 'z' starts the fresh row 24.
  screen.Write(std::string(80, 'x') + "z");
  EXPECT_EQ(Row(1), "B");
  EXPECT_EQ(Row(23), std::string(80, 'x'));
  EXPECT_EQ(Row(24), "z");
  EXPECT_EQ(Row(25), "Y");
  ExpectCursor(24, 2);
}

TEST_F(LocalScreenTest, BellCountsAndDrawsNothing) {
  screen.Write(std::string(80, 'x'));
  screen.Write("\x07\x07");
  EXPECT_EQ(screen.Bells(), 2);
  EXPECT_EQ(Row(2), "");
  ExpectCursor(1, 80);  // a bell does not take the pending wrap
}

TEST_F(LocalScreenTest, CarriageReturnAndLineFeedEachStartANewLine) {
  // Meant: the PC console this screen stands for starts a line for either,
  // so CR LF moves two rows. Callers that want one line end use NewLine.
  screen.Write("ab\rcd\nef\r\ngh");
  EXPECT_EQ(Row(1), "ab");
  EXPECT_EQ(Row(2), "cd");
  EXPECT_EQ(Row(3), "ef");
  // The empty row comes from the CR LF pair: CR moves from row 3 to row 4, LF from row 4 to row 5.
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(Row(5), "gh");
}

TEST_F(LocalScreenTest, FormFeedClearsTextAreaInCurrentColourAndHomes) {
  FillRows();
  screen.SetTextArea(1, 24);
  screen.SetColor(15, 4);
  screen.Locate(10, 10);
  screen.Write("\x0c");
  ExpectCursor(1, 1);
  for (int r = 1; r <= 24; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      // ASSERT rather than EXPECT, so a wrong clear stops at its first bad cell instead of
      // reporting up to 1920 of them.
      ASSERT_EQ(screen.frame().at(r, c), (Cell{' ', 15, 4})) << "row " << r << " col " << c;
    }
  }
  EXPECT_EQ(Row(25), "Y");
}

TEST_F(LocalScreenTest, FormFeedHomesToTheTopOfTheTextArea) {
  screen.SetTextArea(5, 20);
  screen.Locate(12, 12);
  screen.Write("\x0c");
  ExpectCursor(5, 1);
}

TEST_F(LocalScreenTest, OtherControlBytesAreDrawnAsGlyphs) {
  // Built from a character list because a plain string literal would end at the leading zero byte.
  // BEL, LF, FF and CR are left out, being the four that Write acts on.
  const std::string controls = {'\x00', '\x01', '\x08', '\x09', '\x0b',
                                '\x0e', '\x1a', '\x1b', '\x7f'};
  screen.Write(controls);
  EXPECT_EQ(screen.RowText(1).substr(0, controls.size()), controls);
  ExpectCursor(1, static_cast<int>(controls.size()) + 1);
  EXPECT_EQ(screen.Bells(), 0);
}

TEST_F(LocalScreenTest, PutGlyphDrawsEveryByte) {
  // These are the four bytes Write would obey. The reset in each round brings the cursor back to
  // (1, 1), so each glyph is looked for in the same cell.
  for (int b : {7, 10, 12, 13}) {
    screen.Reset();
    screen.PutGlyph(static_cast<uint8_t>(b));
    EXPECT_EQ(screen.frame().at(1, 1).ch, b) << "byte " << b;
    ExpectCursor(1, 2);
    EXPECT_EQ(screen.Bells(), 0);
  }
}

TEST_F(LocalScreenTest, NewLineOnTextAreaBottomScrollsOnlyTheArea) {
  FillRows();
  screen.SetTextArea(1, 24);
  // Set after the rows were filled, so this colour can only appear in the blank row that the
  // scroll brings in.
  screen.SetColor(2, 1);
  screen.Locate(24, 5);
  screen.NewLine();
  ExpectCursor(24, 1);
  EXPECT_EQ(Row(1), "B");
  EXPECT_EQ(Row(23), "X");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(screen.frame().at(24, 1), (Cell{' ', 2, 1}));
  EXPECT_EQ(screen.frame().at(24, 80), (Cell{' ', 2, 1}));
  EXPECT_EQ(Row(25), "Y");
}

TEST_F(LocalScreenTest, NewLineScrollsAnInnerAreaAndLeavesTheRest) {
  FillRows();
  screen.SetTextArea(5, 10);
  screen.Locate(10, 1);
  // Only rows 5 to 10 move: 'E' is lost, 'F' to 'J' go up to rows 5 to 9, and row 10 comes in
  // blank.
  screen.NewLine();
  EXPECT_EQ(Row(4), "D");
  EXPECT_EQ(Row(5), "F");
  EXPECT_EQ(Row(9), "J");
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Row(11), "K");
  ExpectCursor(10, 1);
}

TEST_F(LocalScreenTest, NewLineOutsideTheAreaMovesDownWithoutScrolling) {
  FillRows();
  screen.SetTextArea(5, 10);
  screen.Locate(2, 7);
  screen.NewLine();
  ExpectCursor(3, 1);
  screen.Locate(24, 1);
  screen.NewLine();
  ExpectCursor(25, 1);
  // Already on row 25 and below the area: there is no row to move to and nothing to scroll, so
  // only the column could change.
  screen.NewLine();
  ExpectCursor(25, 1);
  EXPECT_EQ(Row(1), "A");
  EXPECT_EQ(Row(25), "Y");
}

TEST_F(LocalScreenTest, WrapOnRow25OutsideTheAreaOverwritesRow25) {
  screen.SetTextArea(1, 24);
  screen.Locate(25, 1);
  // Row 25 lies outside the area, so the wrap can neither scroll nor go lower. It returns to
  // column 1 of the same row, and 'y' replaces the first x.
  screen.Write(std::string(80, 'x') + "y");
  EXPECT_EQ(Row(25), "y" + std::string(79, 'x'));
  EXPECT_EQ(Row(24), "");
  ExpectCursor(25, 2);
}

TEST_F(LocalScreenTest, LocateClampsAndClearsPendingWrap) {
  screen.Locate(0, 0);
  ExpectCursor(1, 1);
  screen.Locate(99, 99);
  ExpectCursor(25, 80);
  // Row and column are clamped separately: -5 becomes 1 and 200 becomes 80.
  screen.Locate(-5, 200);
  ExpectCursor(1, 80);
  screen.Write("a");  // in column 80: the wrap is pending
  // The cursor is already here, yet the call matters: it cancels the pending wrap, so 'c'
  // overwrites 'a' instead of going to row 2.
  screen.Locate(1, 80);
  screen.Write("c");
  EXPECT_EQ(screen.frame().at(1, 80).ch, 'c');
  EXPECT_EQ(Row(2), "");
  ExpectCursor(1, 80);
}

TEST_F(LocalScreenTest, SetColorMasksAsTheAttributeByteWould) {
  // 0x3E is 62, and 62 & 31 is 30; 0x19 is 25, and 25 & 7 is 1. Below, -1 has all bits set and so
  // gives 31, while 8 & 7 gives 0.
  screen.SetColor(0x3E, 0x19);
  EXPECT_EQ(screen.Fore(), 30);
  EXPECT_EQ(screen.Back(), 1);
  screen.SetColor(-1, 8);
  EXPECT_EQ(screen.Fore(), 31);
  EXPECT_EQ(screen.Back(), 0);
}

TEST_F(LocalScreenTest, ClearAllBlanksEveryRowAndHomes) {
  FillRows();
  screen.SetTextArea(3, 20);
  screen.SetColor(1, 3);
  screen.Locate(12, 40);
  screen.ClearAll();
  // Home is row 1 here, although the text area starts at row 3; ClearTextArea in the next test
  // homes to the area's top instead.
  ExpectCursor(1, 1);
  for (const Cell& cell : screen.frame().cells) ASSERT_EQ(cell, (Cell{' ', 1, 3}));
}

TEST_F(LocalScreenTest, ClearTextAreaLeavesRowsOutsideIt) {
  FillRows();
  screen.SetTextArea(3, 20);
  screen.ClearTextArea();
  ExpectCursor(3, 1);
  EXPECT_EQ(Row(2), "B");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(20), "");
  EXPECT_EQ(Row(21), "U");
}

TEST_F(LocalScreenTest, SetTextAreaClampsAndKeepsTopAboveBottom) {
  screen.SetTextArea(0, 99);
  EXPECT_EQ(screen.TextTop(), 1);
  EXPECT_EQ(screen.TextBottom(), 25);
  // A bottom above the top is raised to it, leaving a one-row area, so the height is never below
  // 1.
  screen.SetTextArea(20, 10);
  EXPECT_EQ(screen.TextTop(), 20);
  EXPECT_EQ(screen.TextBottom(), 20);
}

TEST_F(LocalScreenTest, ResetIsPowerOn) {
  FillRows();
  screen.SetTextArea(1, 24);
  screen.SetColor(14, 1);
  screen.ShowCursor(false);
  screen.Write("\x07" + std::string(80, 'x'));
  screen.Reset();
  // One comparison covers cells, cursor position and visibility. The text area, colours and bell
  // count are not part of a Frame, so they are checked one by one below.
  EXPECT_EQ(screen.frame(), Frame{});
  EXPECT_EQ(screen.TextTop(), 1);
  EXPECT_EQ(screen.TextBottom(), 25);
  EXPECT_EQ(screen.Fore(), 7);
  EXPECT_EQ(screen.Back(), 0);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.Bells(), 0);
  ExpectCursor(1, 1);
  // No wrap left pending from before.
  screen.Write("a");
  ExpectCursor(1, 2);
}

TEST(Frame, EqualityCoversCellsCursorAndVisibility) {
  Frame a;
  Frame b;
  EXPECT_EQ(a, b);
  b.at(25, 80).fore = 8;
  EXPECT_NE(a, b);
  // Copying back leaves the next change as the only difference, so each comparison tests one
  // field.
  b = a;
  b.col = 2;
  EXPECT_NE(a, b);
  b = a;
  b.cursor_visible = false;
  EXPECT_NE(a, b);
}

TEST(LocalScreen, RowTextOutsideTheScreenIsEmpty) {
  LocalScreen screen;
  EXPECT_EQ(screen.RowText(0), "");
  EXPECT_EQ(screen.RowText(26), "");
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
}

TEST(LocalScreen, RowsScrolledOffTheTextAreaAreKeptWhenAsked) {
  LocalScreen screen;
  std::vector<CellRow> kept;
  screen.SetTextArea(1, 24);
  screen.Write("first");
  // From row 1, 23 new lines just reach row 24 without scrolling. The next one is the first to
  // push a row out.
  for (int i = 0; i < 23; ++i) screen.NewLine();
  EXPECT_TRUE(kept.empty());
  // The screen keeps only this pointer, so the vector has to live for as long as scrolls may
  // append to it.
  screen.KeepScrolledRows(&kept);
  screen.NewLine();
  screen.NewLine();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0][0], (Cell{'f', 7, 0}));
  EXPECT_EQ(kept[1][0], (Cell{' ', 7, 0}));
  screen.KeepScrolledRows(nullptr);
  screen.NewLine();
  EXPECT_EQ(kept.size(), 2u);
}

// Scrolls in and across the ring's wrap, checked against a plain model of
// the rows: every row read back in its place, in its colour, whether the
// frame is read (which puts the ring in order) part way or not, with the
// text area changed part way, and the rows that leave the top kept in order.
TEST(LocalScreen, ScrollsAcrossTheRingReadBackAsAPlainCopyWould) {
  struct Case {
    int top;
    int bottom;
    int scrolls;     // new lines at the area's bottom, each drawing a marker
    int look_after;  // the frame read after this many scrolls; -1: never
    int area_after;  // the area set to rows 1-25 after this many; -1: never
  };
  // Scroll counts sit around full turns of the ring. For area 1-24, 23 leaves it one short of a
  // turn, 24 brings it back to the start, 25 is one past, and 75 is three turns and 3 rows. Areas
  // 7-7 and 25-25 have one row, and 10-5 is clamped to one.
  const Case cases[] = {
      {1, 24, 0, -1, -1},  {1, 24, 1, -1, -1},  {1, 24, 23, -1, -1}, {1, 24, 24, -1, -1},
      {1, 24, 25, -1, -1}, {1, 24, 75, -1, -1}, {1, 25, 26, -1, -1}, {1, 24, 30, 10, -1},
      {1, 24, 30, 24, -1}, {1, 24, 30, -1, 5},  {1, 24, 50, 3, 30},  {5, 10, 1, -1, -1},
      {5, 10, 6, -1, -1},  {5, 10, 7, -1, -1},  {5, 10, 20, 9, -1},  {5, 10, 13, -1, 4},
      {7, 7, 3, -1, -1},   {7, 7, 3, 1, -1},    {25, 25, 2, -1, -1}, {10, 5, 4, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "area " << c.top << "-" << c.bottom << ", " << c.scrolls
                                      << " scrolls, frame read after " << c.look_after
                                      << ", area 1-25 after " << c.area_after);
    LocalScreen screen;
    std::vector<CellRow> kept;
    // Safe to set before the rows are filled, since filling scrolls nothing: kept then holds only
    // the loop's scrolls and can match gone in number.
    screen.KeepScrolledRows(&kept);
    // The model: each row's text and the colour it was drawn in.
    std::vector<std::string> text(kScreenRows + 1);
    std::vector<int> fore(kScreenRows + 1, 7);
    for (int r = 1; r <= kScreenRows; ++r) {
      text[static_cast<size_t>(r)] = std::string(1, static_cast<char>('A' + r - 1));
      screen.Locate(r, 1);
      screen.Write(text[static_cast<size_t>(r)]);
    }
    screen.SetTextArea(c.top, c.bottom);
    std::vector<std::string> gone;
    for (int i = 0; i < c.scrolls; ++i) {
      // The ring's turn only has meaning for the area it was made in, so the rows must be put in
      // order before the bounds change. After 5 scrolls of area 1-24, row 20 lies in stored row 1
      // (25 less 24); read with bottom 25 and the same turn, it would be taken from stored row 25.
      if (i == c.area_after) screen.SetTextArea(1, kScreenRows);
      // Called only for its side effect of putting the rows in order; the scrolls that follow must
      // then start a new turn correctly.
      if (i == c.look_after) (void)screen.frame();
      // Read back from the screen, not from the case, so the model follows clamping and the change
      // of area.
      const int top = screen.TextTop();
      const int bottom = screen.TextBottom();
      gone.push_back(text[static_cast<size_t>(top)]);
      // Goes from the top down so each row is copied before it is overwritten. A one-row area
      // skips the loop and only has its row replaced.
      for (int r = top; r < bottom; ++r) {
        text[static_cast<size_t>(r)] = text[static_cast<size_t>(r + 1)];
        fore[static_cast<size_t>(r)] = fore[static_cast<size_t>(r + 1)];
      }
      const std::string marker = "scroll " + std::to_string(i);
      text[static_cast<size_t>(bottom)] = marker;
      // Cycles through 1 to 15, so neighbouring markers differ in colour and a row shown with
      // another row's cells is noticed.
      fore[static_cast<size_t>(bottom)] = 1 + i % 15;
      screen.Locate(bottom, 1);
      screen.NewLine();
      screen.SetColor(1 + i % 15, 0);
      screen.Write(marker);
      // Back to grey so that the next scroll blanks its new row in 7 on 0, which is what the model
      // expects to the right of each marker.
      screen.SetColor(7, 0);
    }
    // Read back through the ring first, then through the ordered frame.
    for (int r = 1; r <= kScreenRows; ++r) {
      std::string want = text[static_cast<size_t>(r)];
      want.resize(kScreenCols, ' ');
      EXPECT_EQ(screen.RowText(r), want) << "row " << r;
    }
    const Frame& frame = screen.frame();
    for (int r = 1; r <= kScreenRows; ++r) {
      const std::string& want = text[static_cast<size_t>(r)];
      for (int col = 1; col <= kScreenCols; ++col) {
        const char ch =
            col <= static_cast<int>(want.size()) ? want[static_cast<size_t>(col - 1)] : ' ';
        const int f = col <= static_cast<int>(want.size()) ? fore[static_cast<size_t>(r)] : 7;
        ASSERT_EQ(frame.at(r, col), (Cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(f), 0}))
            << "row " << r << ", column " << col;
      }
    }
    ASSERT_EQ(kept.size(), gone.size());
    for (size_t i = 0; i < gone.size(); ++i) {
      EXPECT_EQ(static_cast<char>(kept[i][0].ch), gone[i][0]) << "kept row " << i;
    }
    // Drawing after the frame was read lands where the model says.
    screen.Locate(screen.TextBottom(), 3);
    screen.Write("z");
    EXPECT_EQ(screen.RowText(screen.TextBottom())[2], 'z');
    EXPECT_EQ(screen.frame().at(screen.TextBottom(), 3).ch, 'z');
  }
}

// Every way of writing a cell finds the row where the ring holds it, and a
// clear or a reset leaves no turn behind.
TEST(LocalScreen, WritesDuringATurnedRingLandOnTheRowsShown) {
  LocalScreen screen;
  screen.SetTextArea(1, 24);
  for (int i = 0; i < 30; ++i) screen.NewLine();  // turned 6 rows
  screen.Locate(3, 1);
  screen.PutGlyph('p');
  screen.PutGlyphs("qrs");
  screen.Put('t');
  screen.Locate(25, 1);
  screen.Write("status");
  screen.Locate(24, 79);
  // 'u' and 'v' fill columns 79 and 80, and 'w' forces the wrap. That scroll takes "pqrst" from
  // row 3 to row 2 and "uv" to row 23, while "status" in row 25 stays.
  screen.PutGlyphs("uvw");  // wraps: the area scrolls once more
  EXPECT_EQ(screen.RowText(2).substr(0, 5), "pqrst");
  EXPECT_EQ(screen.RowText(23).substr(78), "uv");
  EXPECT_EQ(screen.RowText(24).substr(0, 1), "w");
  EXPECT_EQ(screen.RowText(25).substr(0, 6), "status");
  EXPECT_EQ(screen.frame().at(2, 1).ch, 'p');
  EXPECT_EQ(screen.frame().at(24, 1).ch, 'w');
  // Turns the ring again, since the frame reads above put it in order; the clear would otherwise
  // have no turn to deal with.
  for (int i = 0; i < 5; ++i) screen.NewLine();
  screen.ClearTextArea();
  screen.Write("home");
  EXPECT_EQ(screen.frame().at(1, 1).ch, 'h');
  EXPECT_EQ(screen.RowText(25).substr(0, 6), "status");
  // The first 23 take the cursor from row 1 to row 24 and the other 17 scroll, less than a full
  // turn of 24, so ClearAll meets a turned ring.
  for (int i = 0; i < 40; ++i) screen.NewLine();
  screen.ClearAll();
  screen.Write("all");
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "all");
  for (int i = 0; i < 40; ++i) screen.NewLine();
  screen.Reset();
  screen.Write("reset");
  EXPECT_EQ(screen.frame().at(1, 1).ch, 'r');
  EXPECT_EQ(screen.RowText(2), std::string(80, ' '));
}

}  // namespace
}  // namespace door::codec
