#include "door/codec/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace door::codec {
namespace {

class LocalScreenTest : public ::testing::Test {
 protected:
  // The row's text without its trailing blanks.
  std::string Row(int row) const {
    std::string text = screen.RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  void ExpectCursor(int row, int col) const {
    EXPECT_EQ(screen.Row(), row);
    EXPECT_EQ(screen.Col(), col);
  }
  // Fills every row with its own letter, so scrolls show which rows moved.
  void FillRows() {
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
  EXPECT_EQ(screen.frame().at(3, 12), (Cell{' ', 7, 0}));
  ExpectCursor(3, 12);
}

TEST_F(LocalScreenTest, WrapAfterColumn80WaitsForTheNextGlyph) {
  screen.Write(std::string(80, 'x'));
  ExpectCursor(1, 80);
  screen.Write("y");
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), "y");
  ExpectCursor(2, 2);
}

TEST_F(LocalScreenTest, FullRowThenLineEndIsOneLine) {
  screen.Write(std::string(80, 'x'));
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
  screen.Write(std::string(80, '='));
  EXPECT_EQ(Row(1), "A");
  EXPECT_EQ(Row(25), std::string(80, '='));
}

TEST_F(LocalScreenTest, WrapOnTheBottomRowOfTheTextAreaScrollsIt) {
  FillRows();
  screen.SetTextArea(1, 24);
  screen.Locate(24, 1);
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
  const std::string controls = {'\x00', '\x01', '\x08', '\x09', '\x0b',
                                '\x0e', '\x1a', '\x1b', '\x7f'};
  screen.Write(controls);
  EXPECT_EQ(screen.RowText(1).substr(0, controls.size()), controls);
  ExpectCursor(1, static_cast<int>(controls.size()) + 1);
  EXPECT_EQ(screen.Bells(), 0);
}

TEST_F(LocalScreenTest, PutGlyphDrawsEveryByte) {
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
  screen.NewLine();
  ExpectCursor(25, 1);
  EXPECT_EQ(Row(1), "A");
  EXPECT_EQ(Row(25), "Y");
}

TEST_F(LocalScreenTest, WrapOnRow25OutsideTheAreaOverwritesRow25) {
  screen.SetTextArea(1, 24);
  screen.Locate(25, 1);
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
  screen.Locate(-5, 200);
  ExpectCursor(1, 80);
  screen.Write("a");  // in column 80: the wrap is pending
  screen.Locate(1, 80);
  screen.Write("c");
  EXPECT_EQ(screen.frame().at(1, 80).ch, 'c');
  EXPECT_EQ(Row(2), "");
  ExpectCursor(1, 80);
}

TEST_F(LocalScreenTest, SetColorMasksAsTheAttributeByteWould) {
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
  for (int i = 0; i < 23; ++i) screen.NewLine();
  EXPECT_TRUE(kept.empty());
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

}  // namespace
}  // namespace door::codec
