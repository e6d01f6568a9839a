#include "door/codec/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "door/codec/cp437.h"

namespace door::codec {
namespace {

// The SGR the renderer uses for a PC colour pair.
std::string Pen(const std::string& codes) {
  return "\x1b[0;" + codes + "m";
}
const std::string kGreyOnBlack = Pen("37;40");

Frame BlankFrame() {
  return Frame{};
}

TEST(RenderFrame, FullDrawResetsClearsAndDrawsEveryCell) {
  const Frame frame = BlankFrame();
  std::string expected = "\x1b[0m\x1b[2J";
  for (int r = 1; r <= kScreenRows; ++r) {
    expected += "\x1b[" + std::to_string(r) + ";1H";
    if (r == 1) expected += kGreyOnBlack;
    expected += std::string(80, ' ');
  }
  expected += "\x1b[1;1H\x1b[?25h";
  EXPECT_EQ(RenderFrame(nullptr, frame), expected);
}

TEST(RenderFrame, FullDrawSendsNoLineEndsEvenForLineEndGlyphs) {
  Frame frame = BlankFrame();
  for (int c = 1; c <= kScreenCols; ++c) {
    frame.at(24, c).ch = '\n';
    frame.at(25, c).ch = '\r';
  }
  const std::string out = RenderFrame(nullptr, frame);
  EXPECT_EQ(out.find('\n'), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_NE(out.find("\u25D9\u25D9"), std::string::npos);  // LF's glyph
  EXPECT_NE(out.find("\u266A\u266A"), std::string::npos);  // CR's glyph
}

TEST(RenderFrame, UnchangedFrameGivesNothing) {
  Frame frame = BlankFrame();
  frame.at(3, 3) = Cell{'x', 14, 1};
  frame.row = 10;
  frame.col = 20;
  EXPECT_EQ(RenderFrame(&frame, frame), "");
}

TEST(RenderFrame, OneChangedCellIsACursorMoveAPenAndTheGlyph) {
  const Frame last = BlankFrame();
  Frame current = last;
  current.at(5, 10) = Cell{'X', 14, 1};
  current.row = 5;
  current.col = 11;  // where the terminal's cursor is after the glyph
  EXPECT_EQ(RenderFrame(&last, current), "\x1b[5;10H" + Pen("93;44") + "X");
}

TEST(RenderFrame, CursorGoesBackWhereTheFrameHasIt) {
  const Frame last = BlankFrame();
  Frame current = last;
  current.at(5, 10) = Cell{'X', 7, 0};
  EXPECT_EQ(RenderFrame(&last, current), "\x1b[5;10H" + kGreyOnBlack + "X\x1b[1;1H");
}

TEST(RenderFrame, CursorOnlyChangeIsOneCursorMove) {
  const Frame last = BlankFrame();
  Frame current = last;
  current.row = 3;
  current.col = 4;
  EXPECT_EQ(RenderFrame(&last, current), "\x1b[3;4H");
}

TEST(RenderFrame, CursorVisibilityOnlyWhenItChanges) {
  const Frame last = BlankFrame();
  Frame hidden = last;
  hidden.cursor_visible = false;
  EXPECT_EQ(RenderFrame(&last, hidden), "\x1b[?25l");
  EXPECT_EQ(RenderFrame(&hidden, last), "\x1b[?25h");
  EXPECT_EQ(RenderFrame(&hidden, hidden), "");
  EXPECT_TRUE(RenderFrame(nullptr, hidden).ends_with("\x1b[?25l"));
}

TEST(RenderFrame, AdjacentChangesShareOneMoveAndOnePen) {
  const Frame last = BlankFrame();
  Frame current = last;
  current.at(2, 1) = Cell{'A', 10, 0};
  current.at(2, 2) = Cell{'B', 10, 0};
  current.at(2, 3) = Cell{'C', 12, 0};
  current.at(2, 6) = Cell{'D', 12, 0};
  current.row = 2;
  current.col = 7;
  EXPECT_EQ(RenderFrame(&last, current),
            "\x1b[2;1H" + Pen("92;40") + "AB" + Pen("91;40") + "C\x1b[2;6HD");
}

TEST(RenderFrame, ShortGapInTheSamePenIsDrawnAgainNotJumped) {
  Frame last = BlankFrame();
  last.at(3, 3) = Cell{'-', 7, 0};
  Frame current = last;
  current.at(3, 1) = Cell{'a', 7, 0};
  current.at(3, 4) = Cell{'b', 7, 0};   // (3,2) and (3,3) stay as they were
  current.at(3, 20) = Cell{'c', 7, 0};  // too far: a move is shorter
  current.row = 3;
  current.col = 21;
  EXPECT_EQ(RenderFrame(&last, current), "\x1b[3;1H" + kGreyOnBlack + "a -b\x1b[3;20Hc");
}

TEST(RenderFrame, GapInAnotherPenIsJumped) {
  Frame last = BlankFrame();
  last.at(3, 2) = Cell{' ', 7, 1};
  Frame current = last;
  current.at(3, 1) = Cell{'a', 7, 0};
  current.at(3, 3) = Cell{'b', 7, 0};
  current.row = 3;
  current.col = 4;
  EXPECT_EQ(RenderFrame(&last, current), "\x1b[3;1H" + kGreyOnBlack + "a\x1b[3;3Hb");
}

TEST(RenderFrame, AfterColumn80TheNextCellIsReachedByACursorMove) {
  const Frame last = BlankFrame();
  Frame current = last;
  current.at(1, 80) = Cell{'A', 7, 0};
  current.at(2, 1) = Cell{'B', 7, 0};
  current.row = 2;
  current.col = 2;
  EXPECT_EQ(RenderFrame(&last, current), "\x1b[1;80H" + kGreyOnBlack + "A\x1b[2;1HB");
}

TEST(RenderFrame, LastCellOfRow25IsWrittenWithoutALineEnd) {
  const Frame last = BlankFrame();
  Frame current = last;
  current.at(25, 80) = Cell{'Z', 14, 1};
  current.row = 24;
  current.col = 1;
  EXPECT_EQ(RenderFrame(&last, current), "\x1b[25;80H" + Pen("93;44") + "Z\x1b[24;1H");
}

TEST(RenderFrame, PcColoursBecomeAnsiColours) {
  struct Case {
    int fore, back;
    std::string codes;
  };
  const Case cases[] = {
      {0, 0, "30;40"},    {1, 1, "34;44"},    {2, 2, "32;42"},    {3, 3, "36;46"},
      {4, 4, "31;41"},    {5, 5, "35;45"},    {6, 6, "33;43"},    {7, 7, "37;47"},
      {8, 0, "90;40"},    {9, 0, "94;40"},    {10, 0, "92;40"},   {11, 0, "96;40"},
      {12, 0, "91;40"},   {13, 0, "95;40"},   {14, 0, "93;40"},   {15, 0, "97;40"},
      {16, 0, "5;30;40"}, {20, 1, "5;31;44"}, {26, 1, "5;92;44"}, {31, 7, "5;97;47"},
  };
  for (const Case& c : cases) {
    const Frame last = BlankFrame();
    Frame current = last;
    current.at(2, 5) = Cell{'x', static_cast<uint8_t>(c.fore), static_cast<uint8_t>(c.back)};
    current.row = 2;
    current.col = 6;
    EXPECT_EQ(RenderFrame(&last, current), "\x1b[2;5H" + Pen(c.codes) + "x")
        << "fore " << c.fore << " back " << c.back;
  }
}

TEST(RenderFrame, ColoursOutOfRangeAreMasked) {
  const Frame last = BlankFrame();
  Frame current = last;
  current.at(2, 5) = Cell{' ', 7 + 32, 0 + 8};  // the same as a blank in grey on black
  EXPECT_EQ(RenderFrame(&last, current), "");
  current.at(2, 5) = Cell{'x', 1 + 64, 2 + 16};
  EXPECT_EQ(RenderFrame(&last, current), "\x1b[2;5H" + Pen("34;42") + "x\x1b[1;1H");
}

TEST(RenderFrame, GlyphsAreDrawnAsUtf8) {
  const Frame last = BlankFrame();
  Frame current = last;
  current.at(1, 1).ch = 0xC9;
  current.at(1, 2).ch = 0xCD;
  current.at(1, 3).ch = 0x03;
  current.col = 4;
  // The terminal's cursor is at the first cell already: no move.
  EXPECT_EQ(RenderFrame(&last, current), kGreyOnBlack + "\u2554\u2550\u2665");
}

// A small terminal on the test's side: it understands exactly what a
// renderer may send (cursor moves, pens, clear, cursor visibility, UTF-8)
// and defers its wrap after the last column as most terminals do. It fails
// the test on anything else, and on a scroll.
class TestTerminal {
 public:
  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = Sequence(bytes, i);
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte " << int{b} << " sent";
      size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
      ASSERT_LE(i + len, bytes.size());
      char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : (b & 0x0F);
      for (size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      const int byte = UnicodeToCp437(cp);
      ASSERT_GE(byte, 0) << "no glyph for U+" << std::hex << static_cast<unsigned long>(cp);
      Draw(static_cast<uint8_t>(byte));
      i += len;
    }
  }

  // Whether the terminal shows `frame`: glyphs (0 and the blank look the
  // same), colours, cursor and its visibility.
  void ExpectShows(const Frame& frame) const {
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        Cell want = frame.at(r, c);
        if (want.ch == 0) want.ch = ' ';
        ASSERT_EQ(shown.at(r, c), want) << "row " << r << " col " << c;
      }
    }
    EXPECT_EQ(shown.row, frame.row);
    EXPECT_EQ(shown.col, frame.col);
    EXPECT_EQ(shown.cursor_visible, frame.cursor_visible);
  }

  Frame shown;

 private:
  size_t Sequence(const std::string& bytes, size_t i) {
    EXPECT_LT(i + 1, bytes.size());
    EXPECT_EQ(bytes[i + 1], '[');
    size_t j = i + 2;
    while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
    EXPECT_LT(j, bytes.size()) << "unfinished sequence";
    if (j >= bytes.size()) return bytes.size();
    const std::string params = bytes.substr(i + 2, j - i - 2);
    switch (bytes[j]) {
      case 'H': {
        const size_t semi = params.find(';');
        shown.row = std::stoi(params.substr(0, semi));
        shown.col = std::stoi(params.substr(semi + 1));
        pending_wrap_ = false;
        break;
      }
      case 'J':
        EXPECT_EQ(params, "2");
        for (Cell& cell : shown.cells) cell = Cell{'?', 7, 0};  // unknown until drawn
        break;
      case 'm':
        Pens(params);
        break;
      case 'h':
        EXPECT_EQ(params, "?25");
        shown.cursor_visible = true;
        break;
      case 'l':
        EXPECT_EQ(params, "?25");
        shown.cursor_visible = false;
        break;
      default:
        ADD_FAILURE() << "unexpected sequence " << params << bytes[j];
    }
    return j + 1;
  }

  void Pens(const std::string& params) {
    static constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    size_t start = 0;
    while (start <= params.size()) {
      size_t semi = params.find(';', start);
      if (semi == std::string::npos) semi = params.size();
      const int n = std::stoi(params.substr(start, semi - start));
      if (n == 0) {
        fore_ = 7;
        back_ = 0;
      } else if (n == 5) {
        fore_ |= 16;
      } else if (n >= 30 && n <= 37) {
        fore_ = (fore_ & 16) | kPcOfAnsi[n - 30];
      } else if (n >= 90 && n <= 97) {
        fore_ = (fore_ & 16) | 8 | kPcOfAnsi[n - 90];
      } else if (n >= 40 && n <= 47) {
        back_ = kPcOfAnsi[n - 40];
      } else {
        ADD_FAILURE() << "unexpected SGR " << n;
      }
      start = semi + 1;
    }
  }

  void Draw(uint8_t byte) {
    if (pending_wrap_) {
      pending_wrap_ = false;
      ASSERT_LT(shown.row, kScreenRows) << "the terminal scrolled";
      ++shown.row;
      shown.col = 1;
    }
    shown.at(shown.row, shown.col) =
        Cell{byte, static_cast<uint8_t>(fore_), static_cast<uint8_t>(back_)};
    if (shown.col < kScreenCols) {
      ++shown.col;
    } else {
      pending_wrap_ = true;
    }
  }

  int fore_ = 7;
  int back_ = 0;
  bool pending_wrap_ = false;
};

// --- terminals of other sizes ----------------------------------------------------

// A frame whose rows say which they are: the letter of row r in column 1
// ('A' for row 1, 'Y' for row 25), and a '#' in column 61 of every row.
Frame LetteredFrame(int cursor_row) {
  Frame frame;
  for (int r = 1; r <= kScreenRows; ++r) {
    frame.at(r, 1).ch = static_cast<uint8_t>('A' + r - 1);
    frame.at(r, 61).ch = '#';
  }
  frame.row = cursor_row;
  frame.col = 5;
  return frame;
}

TEST(ViewFor, ScreenAtTheTopLeftOfA25RowTerminalOrLarger) {
  const Frame frame = LetteredFrame(24);
  EXPECT_EQ(ViewFor(25, 80, frame, nullptr), (View{25, 80, 1}));
  EXPECT_EQ(ViewFor(40, 120, frame, nullptr), (View{40, 120, 1}));
  EXPECT_EQ(ViewFor(0, 0, frame, nullptr), (View{25, 80, 1}));  // a terminal that does not say
}

TEST(ViewFor, FewerRowsKeepTheCursorRowInViewMovingAsLittleAsItCan) {
  const View at_ten = ViewFor(24, 80, LetteredFrame(10), nullptr);
  EXPECT_EQ(at_ten, (View{24, 80, 1}));
  const View at_bottom = ViewFor(24, 80, LetteredFrame(24), &at_ten);
  EXPECT_EQ(at_bottom.top, 2);
  // Back up the screen the view stays put until the cursor leaves it.
  EXPECT_EQ(ViewFor(24, 80, LetteredFrame(2), &at_bottom).top, 2);
  EXPECT_EQ(ViewFor(24, 80, LetteredFrame(1), &at_bottom).top, 1);
  // Ten rows: nine text rows above the status row.
  EXPECT_EQ(ViewFor(10, 80, LetteredFrame(24), nullptr).top, 16);
  EXPECT_EQ(ViewFor(10, 80, LetteredFrame(3), nullptr).top, 1);
  // The cursor on the status row (before the status line is drawn).
  EXPECT_EQ(ViewFor(10, 80, LetteredFrame(25), nullptr).top, 16);
  // A view of another size starts afresh.
  const View other = ViewFor(20, 80, LetteredFrame(24), nullptr);
  EXPECT_EQ(ViewFor(24, 80, LetteredFrame(12), &other).top, 1);
}

TEST(RenderFrame, ShortTerminalShowsTheStatusRowLastAndTheTextAroundTheCursor) {
  const Frame frame = LetteredFrame(24);
  const View view = ViewFor(24, 80, frame, nullptr);
  const std::string out = RenderFrame(nullptr, frame, view);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);  // nothing below the terminal
  EXPECT_EQ(out.find('A'), std::string::npos);         // row 1 is above the view
  EXPECT_NE(out.find("\x1b[1;1H" + kGreyOnBlack + "B"), std::string::npos);
  EXPECT_NE(out.find("\x1b[23;1HX"), std::string::npos);  // text row 24
  EXPECT_NE(out.find("\x1b[24;1HY"), std::string::npos);  // the status row
  // The cursor: text row 24 is terminal row 23.
  EXPECT_EQ(out.substr(out.size() - 13), "\x1b[23;5H\x1b[?25h");
}

TEST(RenderFrame, NarrowTerminalCutsTheScreenOffOnTheRight) {
  Frame frame = LetteredFrame(3);
  frame.col = 70;
  const std::string out = RenderFrame(nullptr, frame, View{25, 60, 1});
  EXPECT_EQ(out.find('#'), std::string::npos);
  EXPECT_NE(out.find("\x1b[25;1HY"), std::string::npos);
  // Each row is 60 cells; the cursor stands at the last column shown.
  EXPECT_EQ(out.substr(out.size() - 13), "\x1b[3;60H\x1b[?25h");
  // A change beyond the edge draws nothing.
  Frame changed = frame;
  changed.at(5, 70).ch = 'Q';
  EXPECT_EQ(RenderFrame(&frame, changed, View{25, 60, 1}), "");
}

TEST(RenderFrame, LargeTerminalIsClearedWholeAndDrawnAtTheTopLeft) {
  const Frame frame = LetteredFrame(3);
  const std::string out = RenderFrame(nullptr, frame, View{40, 120, 1});
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[25;1HY"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[26;"), std::string::npos);
  // Column 80 is not the terminal's last: the cursor after it is known.
  EXPECT_EQ(RenderFrame(nullptr, frame, View{40, 120, 1}).find("\x1b[1;81H"), std::string::npos);
}

TEST(RenderFrame, AnyRunOfFramesDrawnInTurnShowsTheLastOne) {
  std::mt19937 random(1995);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  TestTerminal terminal;
  Frame current = BlankFrame();
  terminal.Feed(RenderFrame(nullptr, current));
  terminal.ExpectShows(current);
  for (int round = 0; round < 300; ++round) {
    const Frame last = current;
    // Mostly a few cells, sometimes a row or a whole screen, runs that end
    // in column 80 and on row 25 included.
    const int changes = pick(0, 3) == 0 ? pick(50, 2000) : pick(0, 6);
    for (int k = 0; k < changes; ++k) {
      const int r = pick(0, 4) == 0 ? 25 : pick(1, kScreenRows);
      const int c = pick(0, 4) == 0 ? 80 : pick(1, kScreenCols);
      current.at(r, c) = Cell{static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 31)),
                              static_cast<uint8_t>(pick(0, 7))};
    }
    if (pick(0, 2) == 0) {
      current.row = pick(1, kScreenRows);
      current.col = pick(1, kScreenCols);
    }
    if (pick(0, 9) == 0) current.cursor_visible = !current.cursor_visible;
    terminal.Feed(RenderFrame(&last, current));
    ASSERT_NO_FATAL_FAILURE(terminal.ExpectShows(current)) << "round " << round;
  }
}

}  // namespace
}  // namespace door::codec
