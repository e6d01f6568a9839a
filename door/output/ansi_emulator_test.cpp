/*
 * Feeds plain bytes and escape sequences to the interpreter, then checks the cursor, cells and
 * colours on the screen and the fields left in the state. The AnsiTest cases work on the door's
 * own AnsiEmulator and platform::Screen(), and expect both to start blank. Feed hands over single
 * bytes and so covers Interpret and Step, while the shortcuts for whole text are reached through
 * AnsiLine and AnsiText. The last two tests bring their own states and screens: one checks that
 * the door's globals stay untouched, the other compares the shortcuts with AnsiStep.
 */
#include "door/output/ansi_emulator.h"

#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "testing/fake_machine.h"

namespace door {
namespace {

using Where = std::source_location;

// Interpreter tests read as scripts: feed bytes, then state what the
// sysop's screen shows.
class AnsiTest : public ::testing::Test {
 protected:
  codec::LocalScreen& screen() { return platform::Screen(); }

  // One call per byte, so the glyph-run and whole-colour shortcuts of InterpretText are not taken
  // here.
  void Feed(std::string_view bytes) {
    for (char c : bytes) AnsiChar(std::string(1, c));
  }

  // The local screen as it is while the status line is up: rows 1-24 scroll,
  // row 25 holds the status text.
  void ShowStatusLine() {
    // DoorTarget tests for non-zero, so -1 counts as on.
    DoorSession.StatusLineOn = -1;
    screen().SetTextArea(1, 24);
    screen().Locate(25, 1);
    screen().Write("STATUS");
    screen().Locate(1, 1);
  }

  // The default argument is evaluated at the call, so a failure names the line in the test rather
  // than this helper.
  void ExpectCursor(int row, int col, Where where = Where::current()) {
    ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "cursor");
    EXPECT_EQ(screen().Row(), row);
    EXPECT_EQ(screen().Col(), col);
  }

  // The expected text leaves out trailing blanks; use ExpectCell where a blank or its colour
  // matters.
  void ExpectRow(int row, const std::string& text, Where where = Where::current()) {
    ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "row");
    EXPECT_EQ(door::testing::ScreenRow(row), text) << "row " << row;
  }

  // The colour the next character is drawn in.
  void ExpectColor(int fore, int back, Where where = Where::current()) {
    ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "colour");
    EXPECT_EQ(screen().Fore(), fore);
    EXPECT_EQ(screen().Back(), back);
  }

  void ExpectCell(int row, int col, char ch, int fore, int back, Where where = Where::current()) {
    ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "cell");
    const codec::Cell& cell = screen().frame().at(row, col);
    // The cast keeps a glyph above 127 from comparing as a negative number where char is signed.
    EXPECT_EQ(cell.ch, static_cast<uint8_t>(ch)) << "row " << row << " col " << col;
    EXPECT_EQ(cell.fore, fore) << "row " << row << " col " << col;
    EXPECT_EQ(cell.back, back) << "row " << row << " col " << col;
  }

  void ExpectIdle(Where where = Where::current()) {
    ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "state");
    EXPECT_FALSE(AnsiEmulator.InSequence);
    EXPECT_FALSE(AnsiEmulator.GotEscape);
  }

  // GoogleTest builds a new fixture for each test, so each one gets its own fake machine before
  // its body runs.
  door::testing::FakeMachine m;
};

TEST_F(AnsiTest, PlainTextIsWrittenAtTheCursor) {
  Feed("abc");
  ExpectRow(1, "abc");
  ExpectCursor(1, 4);
  ExpectCell(1, 1, 'a', 7, 0);
}

TEST_F(AnsiTest, OnlyTheFirstCharacterCounts) {
  AnsiChar("xyz");
  AnsiChar("");
  ExpectRow(1, "x");
}

// The bell is below 0x20, so it misses the glyph path and reaches the screen through Draw in Step;
// it takes up no column.
TEST_F(AnsiTest, BellIsLeftToTheScreen) {
  Feed("a\ab");
  ExpectRow(1, "ab");
  EXPECT_EQ(screen().Bells(), 1);
}

// Both parameters become 16-bit numbers before Place bounds them: 99999 saturates to 32767 and
// then lands on row 24. An empty text reads as 0 and becomes 1, and 2.6 rounds to 3. The
// forty-digit row is cut to 32 characters, which still saturates.
TEST_F(AnsiTest, CursorPositionClampsToRowsOneToTwentyFour) {
  struct Case {
    const char* bytes;
    int row;
    int col;
  };
  const Case cases[] = {
      {"\x1b[30;50H", 24, 50},
      {"\x1b[H", 1, 1},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[5;10f", 5, 10},
      {"\x1b[7H", 7, 1},
      {"\x1b[;7H", 1, 7},
      {"\x1b[25;1H", 24, 1},
      {"\x1b[10;81H", 10, 80},
      {"\x1b[-5;-5H", 1, 1},
      {"\x1b[99999H", 24, 1},
      {"\x1b[99999;99999H", 24, 80},
      {"\x1b[-99999;-99999H", 1, 1},
      {"\x1b[1234567890123456789012345678901234567890;12H", 24, 12},
      {"\x1b[ 3; 4H", 3, 4},
      {"\x1b[2.6;3.4H", 3, 3},
  };
  for (const Case& c : cases) {
    // Skips the ESC so that the trace starts with printable text.
    SCOPED_TRACE(c.bytes + 1);
    // No case expects row 12, column 40, so a sequence that failed to move the cursor would show.
    screen().Locate(12, 40);
    Feed(c.bytes);
    ExpectCursor(c.row, c.col);
    ExpectIdle();
  }
}

// Row 24 is the limit for relative moves as well: down from row 25 asks for row 26 and ends on 24,
// one row higher than it began.
TEST_F(AnsiTest, PositionHoldsEvenWithoutStatusLine) {
  DoorSession.StatusLineOn = 0;
  Feed("\x1b[25;1H");
  ExpectCursor(24, 1);
  screen().Locate(25, 10);
  Feed("\x1b[B");
  ExpectCursor(24, 10);
}

// CountOrOne turns an empty or zero count into 1. A negative count reverses the move: up by -3
// from row 3 gives 3 + 3 = 6. The count -99999 saturates to -32768, and column 10 - 32768 is then
// raised to 1.
TEST_F(AnsiTest, RelativeMovesClampAtTheEdges) {
  struct Case {
    const char* bytes;
    int row;
    int col;
  };
  // From row 3, column 10.
  const Case cases[] = {
      {"\x1b[5A", 1, 10},     {"\x1b[A", 2, 10},  {"\x1b[0A", 2, 10},   {"\x1b[-3A", 6, 10},
      {"\x1b[4B", 7, 10},     {"\x1b[B", 4, 10},  {"\x1b[99B", 24, 10}, {"\x1b[99999B", 24, 10},
      {"\x1b[5C", 3, 15},     {"\x1b[C", 3, 11},  {"\x1b[200C", 3, 80}, {"\x1b[3D", 3, 7},
      {"\x1b[D", 3, 9},       {"\x1b[20D", 3, 1}, {"\x1b[-2D", 3, 12},  {"\x1b[-99999C", 3, 1},
      {"\x1b[99999A", 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + 1);
    screen().Locate(3, 10);
    Feed(c.bytes);
    ExpectCursor(c.row, c.col);
  }
}

TEST_F(AnsiTest, CursorUpStopsAtRowOne) {
  Feed("\x1b[3;1Hx\x1b[5A");
  ExpectCursor(1, 2);
}

TEST_F(AnsiTest, PositionIsShownAfterItIsPlaced) {
  screen().ShowCursor(false);
  Feed("\x1b[2;2H");
  EXPECT_TRUE(screen().CursorVisible());
}

// The state starts with 0, 0 as the saved position, which Place raises to 1, 1 on a restore
// without a save.
TEST_F(AnsiTest, SaveAndRestorePosition) {
  Feed("\x1b[u");
  ExpectCursor(1, 1);  // nothing saved yet
  Feed("\x1b[10;20H\x1b[s\x1b[1;1Hab\x1b[u");
  ExpectCursor(10, 20);
  EXPECT_EQ(AnsiEmulator.SavedRow, 10);
  EXPECT_EQ(AnsiEmulator.SavedCol, 20);
}

TEST_F(AnsiTest, SavedRowOnRowTwentyFiveIsClampedOnRestore) {
  screen().Locate(25, 30);
  Feed("\x1b[s");
  EXPECT_EQ(AnsiEmulator.SavedRow, 25);  // saved as it was
  Feed("\x1b[u");
  ExpectCursor(24, 30);
}

// The line feed on row 24 scrolls "here" from row 10 to row 9, and the saved row goes from 10 to 9
// with it, so the restore still lands on the text.
TEST_F(AnsiTest, SavedRowFollowsTheTextWhenTheBottomRowScrolls) {
  ShowStatusLine();
  Feed("\x1b[10;5Hhere\x1b[10;5H\x1b[s\x1b[24;1H\n");
  EXPECT_EQ(AnsiEmulator.SavedRow, 9);
  ExpectRow(9, "    here");
  Feed("\x1b[u");
  ExpectCursor(9, 5);
  ExpectRow(25, "STATUS");
}

TEST_F(AnsiTest, SavedRowNeverGoesBelowOne) {
  ShowStatusLine();
  Feed("\x1b[1;1H\x1b[s\x1b[24;1H\n\n\n");
  EXPECT_EQ(AnsiEmulator.SavedRow, 1);
}

// Going from row 23 to 24 scrolls nothing, so the saved row must not shift.
TEST_F(AnsiTest, LineFeedAboveTheBottomKeepsSavedRow) {
  Feed("\x1b[5;1H\x1b[s\x1b[23;1H\n");
  EXPECT_EQ(AnsiEmulator.SavedRow, 5);
  ExpectCursor(24, 1);
}

// Bold 8 plus yellow's 6 gives 14, and 44 gives background 1. Step sets 7 on 0 before the scroll
// and puts 14 on 1 back afterwards; with the order changed, the new row would be filled with the
// art's blue.
TEST_F(AnsiTest, LineFeedScrollsInGreyOnBlackThenRestoresTheColour) {
  ShowStatusLine();
  Feed("\x1b[1;33;44m\x1b[24;1Hx\n");
  ExpectRow(23, "x");
  ExpectCell(24, 1, ' ', 7, 0);
  ExpectCell(24, 80, ' ', 7, 0);
  ExpectColor(14, 1);
  ExpectCursor(24, 1);
  ExpectRow(25, "STATUS");
}

TEST_F(AnsiTest, LineFeedAfterBlackOnBlackLeavesGreyOnBlack) {
  // CurFore and CurBack both 0 read as "no colour set": meant, the art's
  // concealed text does not survive a line end.
  Feed("\x1b[8m\n");
  ExpectColor(7, 0);
}

TEST_F(AnsiTest, CarriageReturnGoesToColumnOne) {
  Feed("abc\rX");
  ExpectRow(1, "Xbc");
  ExpectCursor(1, 2);
}

// Each backspace moves left and draws a blank in the current colour, so column 4 ends as 7 on 1
// and not in the screen's starting colour.
TEST_F(AnsiTest, BackspaceBlanksTheCellToTheLeft) {
  Feed("\x1b[0;44mabcd\x08\x08");
  ExpectRow(1, "ab");
  ExpectCursor(1, 3);
  ExpectCell(1, 4, ' ', 7, 1);
}

TEST_F(AnsiTest, BackspaceAtColumnOneDoesNothing) {
  Feed("\x1b[2;1H\x08");
  ExpectCursor(2, 1);
  Feed("\x1b[1;1Hab\x1b[2;1H\x08");
  ExpectRow(1, "ab");
  ExpectCursor(2, 1);
}

// The backspace acts at once and blanks the "b", but leaves the parameter text "3" in place. The
// "1" then completes "31", and X is drawn red in column 2.
TEST_F(AnsiTest, BackspaceInsideASequenceLeavesItRunning) {
  Feed("ab\x1b[3\b1mX");
  ExpectRow(1, "aX");
  ExpectCell(1, 2, 'X', 4, 0);
}

TEST_F(AnsiTest, FormFeedClearsTextAreaWhileStatusLineShows) {
  ShowStatusLine();
  Feed("abc\x1b[20;5Hdef\x0c");
  ExpectRow(1, "");
  ExpectRow(20, "");
  ExpectRow(25, "STATUS");
  ExpectCursor(1, 1);
}

TEST_F(AnsiTest, EraseDisplayClearsTextAreaWhatEverItsParameter) {
  for (const char* bytes : {"\x1b[2J", "\x1b[J", "\x1b[0J", "\x1b[1J"}) {
    SCOPED_TRACE(bytes + 1);
    ShowStatusLine();
    Feed("abc\x1b[20;5Hdef");
    Feed(bytes);
    ExpectRow(1, "");
    ExpectRow(20, "");
    ExpectRow(25, "STATUS");
    ExpectCursor(1, 1);
  }
}

// Relies on StatusLineOn being 0 at the start of the test; that sends the form feed to ClearAll,
// which includes row 25.
TEST_F(AnsiTest, FormFeedClearsWholeScreenWithoutStatusLine) {
  screen().Locate(25, 1);
  screen().Write("bottom");
  Feed("\x1b[5;5Hx\x0c");
  ExpectRow(5, "");
  ExpectRow(25, "");
  ExpectCursor(1, 1);
}

TEST_F(AnsiTest, FormFeedEndsASequenceAndAPendingEscape) {
  Feed("\x1b\x0cX");
  ExpectRow(1, "X");
  // The cut sequence leaves "31" in its parameter text, but InSequence is off, so Y is drawn as a
  // glyph on the cleared screen.
  Feed("\x1b[31\x0cY");
  ExpectRow(1, "Y");
  ExpectIdle();
}

TEST_F(AnsiTest, EraseLineBlanksToColumnEightyAndKeepsTheCursor) {
  Feed("abcdef\x1b[1;3H\x1b[0;44m\x1b[K");
  ExpectRow(1, "ab");
  ExpectCursor(1, 3);
  ExpectCell(1, 3, ' ', 7, 1);
  ExpectCell(1, 80, ' ', 7, 1);
  ExpectCell(1, 2, 'b', 7, 0);
}

// Eighty glyphs leave the cursor on column 80 with a wrap pending. The erase must blank that one
// cell and leave 79 of them; if the wrap were still pending, the blank would go to row 2 and
// overwrite "next".
TEST_F(AnsiTest, EraseLineAfterAFullRowStaysOnThatRow) {
  Feed("\x1b[2;1Hnext\x1b[1;1H");
  Feed(std::string(80, 'x'));
  Feed("\x1b[K");
  ExpectRow(1, std::string(79, 'x'));
  ExpectRow(2, "next");
  ExpectCursor(1, 80);
}

// Bold is kept apart from the base colour: 8 + 4 = 12 for red, then 8 + 1 = 9 once "34" replaces
// only the base. "0" clears both.
TEST_F(AnsiTest, BoldPersistsAcrossSequencesUntilReset) {
  Feed("\x1b[44m\x1b[1;31m");
  ExpectColor(12, 1);
  Feed("\x1b[34m");
  ExpectColor(9, 1);
  Feed("\x1b[0m");
  ExpectColor(7, 0);
}

TEST_F(AnsiTest, ReverseAndConcealed) {
  Feed("\x1b[7m");
  ExpectColor(0, 7);
  Feed("\x1b[8m");
  ExpectColor(0, 0);
}

// The fifth parameter, 32, replaces the 33 before it: bold 8 + green 2 + blink 16 = 26. The sixth
// is dropped, so the background stays 1 from 44. ParamIndex keeps its 5 after the sequence, since
// EmptyParams clears the texts and not the index.
TEST_F(AnsiTest, OnlyFiveParametersApply) {
  Feed("\x1b[1;5;33;44;32;41m");
  ExpectColor(26, 1);
  EXPECT_EQ(AnsiEmulator.ParamIndex, 5);
}

// The two orders swap red and blue: ANSI 1 is PC 4, and ANSI 4 is PC 1. The leading "0" drops bold
// and blink, so the foreground equals the table value.
TEST_F(AnsiTest, AnsiColoursMapToPcColours) {
  const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int ansi = 0; ansi < 8; ++ansi) {
    SCOPED_TRACE(ansi);
    Feed("\x1b[0;3" + std::to_string(ansi) + ";4" + std::to_string(ansi) + "m");
    ExpectColor(pc[ansi], pc[ansi]);
  }
}

TEST_F(AnsiTest, DrawnCharactersTakeTheColour) {
  Feed("\x1b[1;5;32;41mA\x1b[0mB");
  ExpectCell(1, 1, 'A', 26, 4);
  ExpectCell(1, 2, 'B', 7, 0);
}

// SetColor on the screen does not touch the interpreter's state, so an SGR with nothing to apply
// brings back bold 8 + red 4 = 12 on 0.
TEST_F(AnsiTest, EmptyRenditionReappliesTheColourInsteadOfResetting) {
  Feed("\x1b[1;31m");
  screen().SetColor(3, 2);  // something else set the local colour meanwhile
  Feed("\x1b[m");
  ExpectColor(12, 0);
  screen().SetColor(3, 2);
  Feed("\x1b[;m");
  ExpectColor(12, 0);
}

TEST_F(AnsiTest, RenditionParametersMatchAsExactText) {
  Feed("\x1b[31m\x1b[01m");
  ExpectColor(4, 0);  // "01" is not bold
  // Each of these misses a rule: blanks and "?" spoil the exact match, "38" has a second digit
  // above 7, and "300" is three characters long.
  Feed("\x1b[1 m\x1b[ 1m\x1b[?5m\x1b[38m\x1b[300m");
  ExpectColor(4, 0);
}

TEST_F(AnsiTest, ModeAndReportSequencesAreSwallowed) {
  Feed("\x1b[31m\x1b[5;5H");
  for (const char* bytes : {"\x1b[?7h", "\x1b[6n", "\x1b[65;66p", "\x1b[R", "\x1b[=1h"}) {
    SCOPED_TRACE(bytes + 1);
    Feed(bytes);
    ExpectCursor(5, 5);
    ExpectColor(4, 0);
    ExpectIdle();
  }
  ExpectRow(5, "");
}

TEST_F(AnsiTest, EscapeBeforeAnythingButBracketIsDropped) {
  Feed("\x1bXa");
  ExpectRow(1, "Xa");
  ExpectIdle();
}

// The second ESC is not a bracket, so it is drawn and clears GotEscape; the "[31m" after it is
// then ordinary text.
TEST_F(AnsiTest, DoubleEscapeShowsTheSecondAsAGlyph) {
  Feed("\x1b\x1b[31mx");
  ExpectRow(1, "\x1b[31mx");
  ExpectColor(7, 0);
}

// The tune holds C and D, which are cursor moves elsewhere. Step tests MusicMode before
// FinalAction, so they are swallowed here.
TEST_F(AnsiTest, MusicIsSwallowedUpToCtrlN) {
  Feed("\x1b[MFT120 O3 CDE\x0eok");
  ExpectRow(1, "ok");
  EXPECT_FALSE(AnsiEmulator.MusicMode);
  ExpectIdle();
}

TEST_F(AnsiTest, MusicOutlivesALineEnd) {
  // The line feed ends the sequence but not the music: text after it shows,
  // and the next ESC "[" is swallowed up to Ctrl-N, final characters included.
  Feed("\x1b[MT120\nabc\x1b[31mxyz\x0e");
  Feed("def");
  ExpectRow(2, "abcdef");
  ExpectColor(7, 0);
  EXPECT_FALSE(AnsiEmulator.MusicMode);
}

TEST_F(AnsiTest, CtrlNEndsASequenceWithoutAction) {
  Feed("\x1b[31\x0em");
  ExpectRow(1, "m");
  ExpectColor(7, 0);
  EXPECT_EQ(AnsiEmulator.ParamText[0], "");
}

// "L" is no final, so the first parameter grows to "2Labc", ESC, "[0" until the "m" arrives. That
// text matches no rendition: the "0" inside it resets nothing and the red stays.
TEST_F(AnsiTest, UnsupportedSequenceSwallowsUpToTheNextFinal) {
  Feed("\x1b[31m\x1b[2Labc\x1b[0mX");
  ExpectRow(1, "X");
  ExpectColor(4, 0);
  ExpectCell(1, 1, 'X', 4, 0);
}

TEST_F(AnsiTest, LineEndsKeepParameterTextForTheNextSequence) {
  // Meant: a sequence cut by CR or LF leaves its text, which the next
  // sequence's parameters continue.
  Feed("\x1b[3\r\x1b[1m");
  ExpectColor(4, 0);  // "31", not bold
  Feed("\x1b[0m\x1b[3\n\x1b[4m");
  ExpectColor(1, 0);  // "34"
}

TEST_F(AnsiTest, LineFeedEndsASequenceAndTextShowsAgain) {
  Feed("\x1b[31\nX");
  ExpectRow(2, "X");
  ExpectColor(7, 0);
}

// Both numbers are cut to 32 nines and still saturate, giving row 24 and column 80. In music the
// first parameter holds the "M" and 31 more characters.
TEST_F(AnsiTest, HugeParametersStayBounded) {
  Feed("\x1b[");
  Feed(std::string(100000, '9'));
  for (const std::string& text : AnsiEmulator.ParamText) EXPECT_LE(text.size(), 32u);
  Feed(";");
  Feed(std::string(100000, '9'));
  Feed("H");
  ExpectCursor(24, 80);
  Feed("\x1b[M");
  Feed(std::string(100000, 'C'));
  EXPECT_LE(AnsiEmulator.ParamText[0].size(), 32u);
  Feed("\x0e");
  ExpectIdle();
}

// Five separators bring ParamIndex to 5, where it stops counting, so the "1" after them has no
// slot and bold stays off.
TEST_F(AnsiTest, SeparatorsPastTheFifthAreDropped) {
  Feed("\x1b[0m\x1b[;;;;;1m");
  ExpectColor(7, 0);
  Feed("\x1b[");
  Feed(std::string(100000, ';'));
  EXPECT_EQ(AnsiEmulator.ParamIndex, 5);
  Feed("1m");
  ExpectColor(7, 0);
}

TEST_F(AnsiTest, RenditionBuildsOnTheStartingState) {
  // Before any "0" the base foreground is 0, as the state starts: a bare
  // bold is dark grey and a bare SGR black on black. Art starts with a reset.
  Feed("\x1b[1m");
  ExpectColor(8, 0);
  Feed("\x1b[0m\x1b[1m");
  ExpectColor(15, 0);
}

TEST_F(AnsiTest, AnsiLineEndsWithANewLine) {
  AnsiLine("abc");
  ExpectRow(1, "abc");
  ExpectCursor(2, 1);
  AnsiLine("");
  ExpectCursor(3, 1);
}

// AnsiLine ends with the screen's own NewLine and not a line feed through Step, so the open
// sequence survives and "1;" is continued by "31m": 8 + 4 = 12.
TEST_F(AnsiTest, StateCarriesFromLineToLine) {
  AnsiLine("\x1b[1;");
  AnsiLine("31mX");
  ExpectCell(2, 1, 'X', 12, 0);
}

// The wrap left pending by the 80th glyph must not add a row of its own when the line ends.
TEST_F(AnsiTest, FullRowThenLineEndIsOneLine) {
  AnsiLine(std::string(80, '#'));
  AnsiLine("next");
  ExpectRow(1, std::string(80, '#'));
  ExpectRow(2, "next");
}

// The interpreter handed a state and a screen of its own draws there alone:
// the door's state and the sysop's screen stay as they were.
TEST(AnsiOnItsOwnScreen, LeavesTheDoorsStateAndScreenAlone) {
  door::testing::FakeMachine m;
  AnsiState state;
  codec::LocalScreen screen;
  screen.SetTextArea(1, 24);
  screen.Locate(25, 1);
  screen.Write("STATUS");
  screen.Locate(1, 1);
  // The form feed homes the cursor but keeps the colour, so five rows down from row 1 the x lands
  // on row 6, still in 8 + 4 = 12.
  AnsiText(state, screen, true, "\x1b[1;31mred\x0c\x1b[5Bx");
  // Saves row 6 before the new line moves the cursor to row 7.
  AnsiLine(state, screen, true, "\x1b[s");
  EXPECT_EQ(screen.RowText(6).substr(0, 1), "x");
  EXPECT_EQ(screen.frame().at(6, 1).fore, 12);
  EXPECT_EQ(screen.RowText(25).substr(0, 6), "STATUS") << "the form feed kept row 25";
  EXPECT_EQ(screen.Row(), 7);
  EXPECT_EQ(state.SavedRow, 6);
  EXPECT_EQ(AnsiEmulator.CurFore, 0);
  EXPECT_EQ(AnsiEmulator.SavedRow, 0);
  // A default frame is what an untouched screen holds, so this fails if a single glyph went to the
  // sysop's screen.
  EXPECT_EQ(platform::Screen().frame(), codec::Frame{});

  // Without the status line a form feed clears all 25 rows.
  AnsiChar(state, screen, false, '\x0c');
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
}

// Whole pieces of art, as ShowArt hands them over: glyph runs and whole
// colour sequences are taken at once, and must leave the screen and the
// state exactly as the long way, one byte at a time, does; and the colours
// are those the rules give.
TEST(AnsiText, PiecesDrawAsTheLongWayDoes) {
  struct Case {
    const char* what;
    // Where the pieces are cut matters: WholeColorSequence takes a sequence only when all of it
    // lies in one piece.
    std::vector<std::string> pieces;  // handed over in turn
    int fore;                         // the cell at (row, col) afterwards
    int back;
    int row = 1;
    int col = 1;
  };
  // In "exact text only", "01" and "031" do nothing and 5 adds 16 to 12, giving 28. In "left
  // over", the cut line leaves "1" and "3", so the bare SGR applies bold alone: 8. In "a glyph run
  // wraps", a takes column 80 and d ends on row 2, column 3. The last case splits its literal
  // after the backspace because B would be read as another hex digit.
  const std::vector<Case> cases = {
      {"colours", {"\x1b[1;33;44mAB"}, 14, 1},
      {"no parameter re-applies", {"\x1b[1;31m", "\x1b[mX"}, 12, 0},
      {"empty parameters", {"\x1b[1;;;34mX"}, 9, 0},
      {"past the fifth dropped", {"\x1b[0;1;5;32;41;37mX"}, 26, 4},
      {"exact text only", {"\x1b[1;31m\x1b[01;031;5mX"}, 28, 0},
      {"three digits the long way", {"\x1b[1;031m\x1b[100;34mX"}, 9, 0},
      {"cut between pieces", {"\x1b[1;3", "1mX"}, 12, 0},
      {"left over from a cut line", {"\x1b[1;3\r\n", "\x1b[mX"}, 8, 0, 2, 1},
      {"music swallows", {"\x1b[MT120 C\x1b[31m", "\x0eX\x1b[0;34mY"}, 1, 0, 1, 2},
      {"a glyph run wraps", {"\x1b[79C", "\x1b[32mabcd"}, 2, 0, 2, 3},
      {"a full row then its line end", {std::string(80, 'x') + "\r\n", "\x1b[35mX"}, 5, 0, 2, 1},
      {"controls between",
       {"\x1b[33mA\x08"
        "B\x07\x1b[44mC"},
       6,
       1,
       1,
       2},
  };
  for (const Case& c : cases) {
    for (bool status_line : {false, true}) {
      AnsiState fast_state;
      AnsiState slow_state;
      codec::LocalScreen fast;
      codec::LocalScreen slow;
      for (codec::LocalScreen* screen : {&fast, &slow}) {
        if (status_line) screen->SetTextArea(1, 24);
      }
      // Both states carry over from piece to piece, so a difference left by one piece shows in the
      // next.
      for (const std::string& piece : c.pieces) {
        AnsiText(fast_state, fast, status_line, piece);
        for (char ch : piece) AnsiStep(slow_state, slow, status_line, ch);
      }
      EXPECT_EQ(fast.frame(), slow.frame()) << c.what;
      // Compares every field, so the shortcut must also leave ParamIndex and the emptied texts as
      // Step would.
      EXPECT_EQ(fast_state, slow_state) << c.what;
      // The frame shows colours already drawn; this covers the colour waiting for the next glyph.
      EXPECT_EQ(fast.Fore(), slow.Fore()) << c.what;
      EXPECT_EQ(fast.Back(), slow.Back()) << c.what;
      // Both ways share ApplyRendition, so agreement alone would miss a mistake there; the fixed
      // colours catch it.
      const codec::Cell& cell = fast.frame().at(c.row, c.col);
      EXPECT_EQ(cell.fore, c.fore) << c.what;
      EXPECT_EQ(cell.back, c.back) << c.what;
    }
  }
}

}  // namespace
}  // namespace door
