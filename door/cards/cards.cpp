#include "door/cards/cards.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "door/codec/coded_text.h"
#include "door/codec/number_text.h"
#include "door/output/colors.h"
#include "door/output/screen_helpers.h"
#include "door/output/sinks.h"
#include "door/output/text_output.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {
namespace {

constexpr int16_t kCardsPerSuit = 13;
constexpr int16_t kLastCard = 52;
constexpr int kCardRows = 7;

// The card back and the Joker carry their own colour (V, blue on grey) and
// end with colour 0, as every card does.
constexpr char kPlainCardCode = 'V';
constexpr char kCardEndCode = '0';
constexpr const char* kBackTop = "\xda\xc2\xc2\xc2\xc2\xc2\xc2\xc2\xbf";
constexpr const char* kBackMiddle = "\xc3\xc5\xc5\xc5\xc5\xc5\xc5\xc5\xb4";
constexpr const char* kBackBottom = "\xc0\xc1\xc1\xc1\xc1\xc1\xc1\xc1\xd9";
constexpr const char* kJokerName = "  Joker  ";
constexpr const char* kJokerBlank = "         ";

// The court cards' frame and name rows.
constexpr const char* kCourtTop = "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf";
constexpr const char* kCourtSide = "\xb3       \xb3";
constexpr const char* kCourtBottom = "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9";

struct Suit {
  char glyph;    // the code page 437 glyph, drawn as a glyph even where it is a control code
  int16_t fore;  // on grey background 7
};

// Indexed by suit number less one.
constexpr Suit kSuits[] = {
    {'\x03', 4},  // hearts: red
    {'\x04', 4},  // diamonds: red
    {'\x06', 0},  // spades: black
    {'\x05', 0},  // clubs: black
};
constexpr int16_t kFaceBackground = 7;  // grey, behind every suit on a card face

// Rows 1 to 5 of a card face.
enum class Row { kEmpty, kMiddle, kPair, kFrameTop, kFrameSide, kName, kFrameBottom };

// Rows 1 to 5 by value, ace (1) to king (13).
constexpr Row kFaces[kCardsPerSuit][5] = {
    {Row::kEmpty, Row::kEmpty, Row::kMiddle, Row::kEmpty, Row::kEmpty},                 // ace
    {Row::kMiddle, Row::kEmpty, Row::kEmpty, Row::kEmpty, Row::kMiddle},                // 2
    {Row::kMiddle, Row::kEmpty, Row::kMiddle, Row::kEmpty, Row::kMiddle},               // 3
    {Row::kPair, Row::kEmpty, Row::kEmpty, Row::kEmpty, Row::kPair},                    // 4
    {Row::kPair, Row::kEmpty, Row::kMiddle, Row::kEmpty, Row::kPair},                   // 5
    {Row::kPair, Row::kEmpty, Row::kPair, Row::kEmpty, Row::kPair},                     // 6
    {Row::kPair, Row::kMiddle, Row::kPair, Row::kEmpty, Row::kPair},                    // 7
    {Row::kPair, Row::kMiddle, Row::kPair, Row::kMiddle, Row::kPair},                   // 8
    {Row::kPair, Row::kPair, Row::kMiddle, Row::kPair, Row::kPair},                     // 9
    {Row::kPair, Row::kPair, Row::kPair, Row::kPair, Row::kPair},                       // 10
    {Row::kFrameTop, Row::kFrameSide, Row::kName, Row::kFrameSide, Row::kFrameBottom},  // jack
    {Row::kFrameTop, Row::kFrameSide, Row::kName, Row::kFrameSide, Row::kFrameBottom},  // queen
    {Row::kFrameTop, Row::kFrameSide, Row::kName, Row::kFrameSide, Row::kFrameBottom},  // king
};

std::string Blanks(int count) {
  return std::string(static_cast<size_t>(count), ' ');
}

// Row k of a card starts at (row + k, column); a card placed at the very
// last row reaches no further than the last row a number can name.
void StartRow(int16_t row, int16_t column, int k) {
  const int target = std::min(int{row} + k, int{std::numeric_limits<int16_t>::max()});
  GotoXY(static_cast<int16_t>(target), column);
}

// The suit glyph never goes through the colour-code printer: the hearts
// glyph is the byte that starts a colour code there.
void PutSuit(char glyph) {
  platform::Screen().PutGlyph(static_cast<uint8_t>(glyph));
  if (DoorSession.LocalOnly == 0) SendString(std::string(1, glyph));
}

std::string Label(int16_t value) {
  switch (value) {
    case 1:
      return "A";
    case 11:
      return "J";
    case 12:
      return "Q";
    case 13:
      return "K";
    default:
      return NumberText(value);
  }
}

std::string CourtName(int16_t value) {
  switch (value) {
    case 11:
      return "\xb3 JACK  \xb3";
    case 12:
      return "\xb3 QUEEN \xb3";
    default:
      return "\xb3 KING  \xb3";
  }
}

void DrawFaceRow(Row pattern, int16_t value, char glyph) {
  switch (pattern) {
    case Row::kEmpty:
      PrintText(Blanks(9));
      return;
    case Row::kMiddle:
      PrintText(Blanks(4));
      PutSuit(glyph);
      PrintText(Blanks(4));
      return;
    case Row::kPair:
      PrintText(Blanks(2));
      PutSuit(glyph);
      PrintText(Blanks(3));
      PutSuit(glyph);
      PrintText(Blanks(2));
      return;
    case Row::kFrameTop:
      PrintText(kCourtTop);
      return;
    case Row::kFrameSide:
      PrintText(kCourtSide);
      return;
    case Row::kName:
      PrintText(CourtName(value));
      return;
    case Row::kFrameBottom:
      PrintText(kCourtBottom);
      return;
  }
}

// A card drawn from its own colour-coded pieces: the back or the Joker.
void DrawPlainCard(int16_t row, int16_t column, const char* top, const char* middle,
                   const char* bottom) {
  for (int k = 0; k < kCardRows; ++k) {
    StartRow(row, column, k);
    PrintText(codec::CodedColor(kPlainCardCode) +
              (k == 0               ? top
               : k == kCardRows - 1 ? bottom
                                    : middle) +
              codec::CodedColor(kCardEndCode));
  }
  NewLine();
}

void DrawFace(int16_t row, int16_t column, int16_t value, const Suit& suit) {
  // The door's screen model takes the colour always, a caller without ANSI
  // and the console never.
  const Sinks on_screen = Sinks::DoorScreen();
  on_screen.ToCaller(AnsiColor(suit.fore, kFaceBackground));
  on_screen.screen()->SetColor(suit.fore, kFaceBackground);

  const std::string label = Label(value);
  // The label's room: "10" takes one blank more than the others.
  const int gap = 8 - static_cast<int>(label.size());
  StartRow(row, column, 0);
  PrintText(label);
  PutSuit(suit.glyph);
  PrintText(Blanks(gap));
  for (int k = 1; k < kCardRows - 1; ++k) {
    StartRow(row, column, k);
    DrawFaceRow(kFaces[value - 1][k - 1], value, suit.glyph);
  }
  StartRow(row, column, kCardRows - 1);
  PrintText(Blanks(gap));
  PrintText(label);
  PutSuit(suit.glyph);

  PrintText(codec::CodedColor(kCardEndCode));
  NewLine();
}

}  // namespace

void DrawCard(int16_t row, int16_t column, int16_t& card) {
  if (card > kLastCard) return;
  if (card < 0) {
    DrawPlainCard(row, column, kBackTop, kBackMiddle, kBackBottom);
    return;
  }
  if (card == 0) {
    DrawPlainCard(row, column, kJokerName, kJokerBlank, kJokerName);
    return;
  }
  // The caller's variable is left holding the value, 1 to 13.
  int suit = 0;
  while (card > kCardsPerSuit) {
    card = static_cast<int16_t>(card - kCardsPerSuit);
    ++suit;
  }
  DrawFace(row, column, card, kSuits[suit]);
}

}  // namespace door
