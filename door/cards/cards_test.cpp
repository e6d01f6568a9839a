/*
 * Checks card drawing from two sides: the exact bytes sent to the remote caller and the cells left
 * on the local screen. Expected cards are written as seven strings of nine bytes; WithSuit puts in
 * the suit glyph, FaceBytes or PlainBytes turns the picture into the caller's byte stream, and
 * ExpectPicture compares it with the screen cell by cell. The fixture gives a test its own fake
 * machine and sets the session up for a remote caller. A test that draws several cards must reset
 * the screen and empty the sent bytes in between, or the earlier card would show up in the next
 * comparison.
 */
#include "door/cards/cards.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

using door::testing::ScreenRow;
using Picture = std::array<std::string, 7>;  // the card's seven rows, 9 bytes each

constexpr char kHeart = '\x03';
constexpr char kDiamond = '\x04';
// The glyph bytes run clubs, then spades, but the card numbers run spades (27-39), then clubs
// (40-52), so a suit's byte is not simply 3 plus its place in the deck.
constexpr char kClub = '\x05';
constexpr char kSpade = '\x06';

// ANSI and the PC number colours differently: red is 31 to the terminal but 4 on the screen, and
// blue is 34 but 1. The bytes and the cells therefore need separate expectations.
const char* const kRed = "\x1b[0;31;47m";   // 4 on 7
const char* const kBlack = "\x1b[0;7m";     // 0 on 7: reverse video
const char* const kBlue = "\x1b[0;34;47m";  // colour V, 1 on 7
const char* const kReset = "\x1b[0m";

std::string Cup(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// A picture written with S for the suit glyph.
Picture WithSuit(Picture rows, char suit) {
  // Every capital S is replaced, so a picture passed here cannot spell a word that contains one.
  for (std::string& row : rows) {
    for (char& c : row) {
      if (c == 'S') c = suit;
    }
  }
  return rows;
}

// What the caller gets for a face card: the colour once, each row placed and
// its nine bytes as they stand, then colour 0 and the line end.
std::string FaceBytes(int row, int col, const std::string& colour, const Picture& picture) {
  std::string bytes = colour;
  // Row 0 of the picture goes to `row` itself: a card at row 3 is placed on rows 3 to 9.
  for (int k = 0; k < 7; ++k) bytes += Cup(row + k, col) + picture[k];
  return bytes + kReset + "\r\n";
}

// The back and the Joker: each row carries its own colour and reset.
std::string PlainBytes(int row, int col, const Picture& picture) {
  std::string bytes;
  // Because every row ends in a reset, the colour has to be sent again for the next one, seven
  // times in all.
  for (int k = 0; k < 7; ++k) bytes += Cup(row + k, col) + kBlue + picture[k] + kReset;
  return bytes + "\r\n";
}

const Picture kBack = {
    "\xda\xc2\xc2\xc2\xc2\xc2\xc2\xc2\xbf", "\xc3\xc5\xc5\xc5\xc5\xc5\xc5\xc5\xb4",
    "\xc3\xc5\xc5\xc5\xc5\xc5\xc5\xc5\xb4", "\xc3\xc5\xc5\xc5\xc5\xc5\xc5\xc5\xb4",
    "\xc3\xc5\xc5\xc5\xc5\xc5\xc5\xc5\xb4", "\xc3\xc5\xc5\xc5\xc5\xc5\xc5\xc5\xb4",
    "\xc0\xc1\xc1\xc1\xc1\xc1\xc1\xc1\xd9",
};

class DrawCardTest : public ::testing::Test {
 protected:
  // DoorSession is not part of the fixture and outlives a single test, so its flags are set again
  // before each one.
  void SetUp() override {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }

  // Draws the card and returns what the caller's variable holds afterwards.
  int16_t Draw(int16_t row, int16_t col, int16_t card) {
    // DrawCard writes the value back through its reference; the by-value parameter here lets tests
    // pass plain literals and still see that result.
    DrawCard(row, col, card);
    return card;
  }

  void ExpectPicture(int row, int col, const Picture& picture, int fore, int back) {
    for (int k = 0; k < 7; ++k) {
      // A wrong length ends the check here, before the inner loop could index past the end of a
      // short string.
      ASSERT_EQ(picture[k].size(), 9u) << "row " << k;
      for (int i = 0; i < 9; ++i) {
        const codec::Cell& cell = m.screen().frame().at(row + k, col + i);
        // The cast matters for glyphs above 127: where char is signed, 0xDA would compare as -38
        // and not as 218.
        EXPECT_EQ(cell.ch, static_cast<uint8_t>(picture[k][i])) << "row " << k << " col " << i;
        EXPECT_EQ(cell.fore, fore) << "row " << k << " col " << i;
        EXPECT_EQ(cell.back, back) << "row " << k << " col " << i;
      }
      // Nothing beside the card.
      EXPECT_EQ(m.screen().frame().at(row + k, col + 9).ch, ' ') << "row " << k;
      // Columns count from 1, so a card at the left edge has no neighbour to look at.
      if (col > 1) {
        EXPECT_EQ(m.screen().frame().at(row + k, col - 1).ch, ' ') << "row " << k;
      }
    }
    // Colour 0 after the card, and the cursor at the start of the line below.
    EXPECT_EQ(m.screen().Fore(), 7);
    EXPECT_EQ(m.screen().Back(), 0);
    // The last card row is row + 6, and the line end moves one further: a card at row 10 leaves
    // the cursor on row 17.
    EXPECT_EQ(m.screen().Row(), row + 7);
    EXPECT_EQ(m.screen().Col(), 1);
  }

  door::testing::FakeMachine m;
};

TEST_F(DrawCardTest, TenOfHeartsHasTheWideLabel) {
  const Picture ten = WithSuit(
      {"10S      ", "  S   S  ", "  S   S  ", "  S   S  ", "  S   S  ", "  S   S  ", "      10S"},
      kHeart);
  EXPECT_EQ(Draw(3, 20, 10), 10);
  EXPECT_EQ(m.line.sent, FaceBytes(3, 20, kRed, ten));
  ExpectPicture(3, 20, ten, 4, 7);
}

TEST_F(DrawCardTest, TwentySevenIsTheAceOfSpadesAndLeavesOne) {
  const Picture ace = WithSuit(
      {"AS       ", "         ", "         ", "    S    ", "         ", "         ", "       AS"},
      kSpade);
  // 27 is the first card of the third suit: (27 - 1) % 13 + 1 = 1.
  EXPECT_EQ(Draw(2, 1, 27), 1);
  EXPECT_EQ(m.line.sent, FaceBytes(2, 1, kBlack, ace));
  ExpectPicture(2, 1, ace, 0, 7);
}

TEST_F(DrawCardTest, ThirteenIsTheKingOfHeartsAndKeepsThirteen) {
  const Picture king = WithSuit(
      {"KS       ", "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf", "\xb3       \xb3", "\xb3 KING  \xb3",
       "\xb3       \xb3", "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9", "       KS"},
      kHeart);
  // A king is the case where a bare remainder goes wrong: 13 % 13 is 0, the Joker's number, while
  // (13 - 1) % 13 + 1 stays 13.
  EXPECT_EQ(Draw(10, 40, 13), 13);
  EXPECT_EQ(m.line.sent, FaceBytes(10, 40, kRed, king));
  ExpectPicture(10, 40, king, 4, 7);
}

TEST_F(DrawCardTest, CourtCardsNameThemselves) {
  struct Case {
    int16_t card;
    const char* name_row;
    char label;
  };
  // 24 is the jack of diamonds (24 - 13 = 11) and 38 the queen of spades (38 - 26 = 12). The plain
  // remainder used below is enough for these two, but would give 0 for a king.
  const Case cases[] = {{24, "\xb3 JACK  \xb3", 'J'}, {38, "\xb3 QUEEN \xb3", 'Q'}};
  for (const Case& c : cases) {
    m.screen().Reset();
    m.line.sent.clear();
    EXPECT_EQ(Draw(1, 1, c.card), c.card % 13);
    EXPECT_EQ(ScreenRow(4), c.name_row) << c.card;
    // The label stands in the top left corner and again at the bottom right, in column 8, since
    // column 9 of that row holds the suit glyph.
    EXPECT_EQ(m.screen().frame().at(1, 1).ch, static_cast<uint8_t>(c.label)) << c.card;
    EXPECT_EQ(m.screen().frame().at(7, 8).ch, static_cast<uint8_t>(c.label)) << c.card;
  }
}

TEST_F(DrawCardTest, NumberCardRowsByValue) {
  // Rows 1 to 5 for values 1 to 10, S for the suit glyph.
  const char* const e = "         ";
  const char* const mid = "    S    ";
  const char* const p = "  S   S  ";
  // Indexed by value - 1, then by card row - 1, as rows 0 and 6 hold the labels and are built
  // separately.
  const std::array<std::array<const char*, 5>, 10> faces = {{
      {e, e, mid, e, e},      // ace
      {mid, e, e, e, mid},    // 2
      {mid, e, mid, e, mid},  // 3
      {p, e, e, e, p},        // 4
      {p, e, mid, e, p},      // 5
      {p, e, p, e, p},        // 6
      {p, mid, p, e, p},      // 7
      {p, mid, p, mid, p},    // 8
      {p, p, mid, p, p},      // 9
      {p, p, p, p, p},        // 10
  }};
  const char* const labels[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  for (int16_t value = 1; value <= 10; ++value) {
    m.screen().Reset();
    m.line.sent.clear();
    const std::string label = labels[value - 1];
    // Label, glyph and gap must fill nine bytes: "9" leaves 7 blanks and "10" leaves 6.
    const std::string gap(8 - label.size(), ' ');
    Picture picture;
    picture[0] = label + "S" + gap;
    for (int k = 1; k <= 5; ++k) picture[k] = faces[value - 1][k - 1];
    picture[6] = gap + label + "S";
    picture = WithSuit(picture, kSpade);
    // Spades are the third suit: 27 to 39.
    EXPECT_EQ(Draw(5, 30, static_cast<int16_t>(26 + value)), value);
    EXPECT_EQ(m.line.sent, FaceBytes(5, 30, kBlack, picture)) << "value " << value;
    ExpectPicture(5, 30, picture, 0, 7);
  }
}

TEST_F(DrawCardTest, SuitsAndColoursOfAllFiftyTwo) {
  struct Suit {
    char glyph;
    int fore;
    const char* colour;
  };
  // In card number order, since the loop picks the entry by (card - 1) / 13: cards 13 and 14 give
  // entries 0 and 1, and 52 gives 3.
  const Suit suits[] = {
      {kHeart, 4, kRed}, {kDiamond, 4, kRed}, {kSpade, 0, kBlack}, {kClub, 0, kBlack}};
  for (int16_t card = 1; card <= 52; ++card) {
    m.screen().Reset();
    m.line.sent.clear();
    const Suit& suit = suits[(card - 1) / 13];
    const int16_t value = static_cast<int16_t>((card - 1) % 13 + 1);
    EXPECT_EQ(Draw(1, 1, card), value) << "card " << card;
    // The glyph follows the label in row 0: column 2, or 3 after "10".
    const int glyph_col = value == 10 ? 3 : 2;
    const codec::Cell& glyph = m.screen().frame().at(1, glyph_col);
    EXPECT_EQ(glyph.ch, static_cast<uint8_t>(suit.glyph)) << "card " << card;
    EXPECT_EQ(glyph.fore, suit.fore) << "card " << card;
    EXPECT_EQ(glyph.back, 7) << "card " << card;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the bytes begin with the colour and the first position.
    EXPECT_EQ(m.line.sent.rfind(suit.colour + Cup(1, 1), 0), 0u) << "card " << card;
  }
}

TEST_F(DrawCardTest, NegativeNumbersDrawTheBack) {
  // -32768 is the lowest int16_t and has no positive counterpart in that type, so it would catch
  // code that negates the number first.
  for (int16_t card : {int16_t{-1}, int16_t{-32768}}) {
    m.screen().Reset();
    m.line.sent.clear();
    EXPECT_EQ(Draw(4, 12, card), card);
    EXPECT_EQ(m.line.sent, PlainBytes(4, 12, kBack)) << "card " << card;
    ExpectPicture(4, 12, kBack, 1, 7);
  }
}

TEST_F(DrawCardTest, ZeroIsTheJoker) {
  const Picture joker = {"  Joker  ", "         ", "         ", "         ",
                         "         ", "         ", "  Joker  "};
  EXPECT_EQ(Draw(1, 70, 0), 0);
  EXPECT_EQ(m.line.sent, PlainBytes(1, 70, joker));
  ExpectPicture(1, 70, joker, 1, 7);
}

TEST_F(DrawCardTest, FiftyThreeAndAboveDrawNothing) {
  m.screen().Locate(6, 33);
  const codec::Frame before = m.screen().frame();
  // 53 is the first number past the last club and 32767 the highest an int16_t holds. No reset is
  // needed between them, as none may change the screen.
  for (int16_t card : {int16_t{53}, int16_t{54}, int16_t{32767}}) {
    EXPECT_EQ(Draw(1, 1, card), card);
    EXPECT_EQ(m.line.sent, "");
    EXPECT_TRUE(m.screen().frame() == before) << "card " << card;
  }
}

TEST_F(DrawCardTest, LocalSessionSendsNothingAndDrawsInFull) {
  DoorSession.LocalOnly = -1;
  const Picture three = WithSuit(
      {"3S       ", "    S    ", "         ", "    S    ", "         ", "    S    ", "       3S"},
      kDiamond);
  // 16 is the third diamond, 16 - 13 = 3. The screen must show the full card although the caller
  // gets no bytes.
  EXPECT_EQ(Draw(8, 8, 16), 3);
  EXPECT_EQ(m.line.sent, "");
  ExpectPicture(8, 8, three, 4, 7);

  m.screen().Reset();
  EXPECT_EQ(Draw(8, 8, -5), -5);
  EXPECT_EQ(m.line.sent, "");
  ExpectPicture(8, 8, kBack, 1, 7);
}

TEST_F(DrawCardTest, TheHeartIsAGlyphAndNeverAColourCode) {
  // Had the heart gone through the colour-code printer, the blank after it
  // would have been taken as a code and the rest of the row turned grey on
  // black, the blank gone.
  Draw(1, 1, 2);
  // The cells after the glyph matter most here: columns 3 to 9 in row 1 and 6 to 9 in row 2 must
  // still have the card's grey background.
  for (int c = 1; c <= 9; ++c) {
    EXPECT_EQ(m.screen().frame().at(1, c).fore, 4) << "col " << c;
    EXPECT_EQ(m.screen().frame().at(1, c).back, 7) << "col " << c;
    EXPECT_EQ(m.screen().frame().at(2, c).back, 7) << "col " << c;
  }
  EXPECT_EQ(m.screen().frame().at(1, 2).ch, 0x03);
  EXPECT_EQ(m.screen().frame().at(2, 5).ch, 0x03);
  // The caller gets the byte itself, right after the row's position.
  EXPECT_NE(m.line.sent.find(Cup(1, 1) + "2\x03       " + Cup(2, 1) + "    \x03    "),
            std::string::npos);
}

}  // namespace
}  // namespace door
