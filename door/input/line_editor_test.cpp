#include "door/input/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "door/codec/coded_text.h"
#include "door/input/allowed_keys.h"
#include "door/input/prompt.h"
#include "door/output/text_output.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"
#include "testing/caller_key_cases.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

using namespace std::string_literals;

// What the caller's terminal receives for the guide line's two colours.
const std::string kGreen = "\x1b[0;1;32;40m";  // colour 9, light green
const std::string kPlain = "\x1b[0m";          // colour 0, grey on black
// One erased column as the caller receives it: step back, overwrite with a blank, step back again.
const std::string kRubOut = "\b \b";

// The board's own prompts, as it passes them.
const std::string kColorPrompt = "What Color would you like your oneliner to be? ";
// The literal is split after the colour byte because a hex escape takes in every hex digit that
// follows: written in one piece, the 8 would become part of the escape. Codes fill no columns, so
// this prompt is 21 + 36 = 57 columns wide.
const std::string kPostPrompt = std::string(21, ' ') +
                                "Would you like to enter a one-liner\x03"
                                "8?";  // centred
// The two blanks at the end belong to the prompt. EditLine adds one more, so typing starts three
// columns after the question mark.
const std::string kChoicePrompt =
    "(\x03"
    "8C\x03"
    "0)hange One liner, (\x03"
    "8K\x03"
    "0)olor change, "
    "(\x03"
    "8ENTER\x03"
    "0) Accepts\x03"
    "3?\x03"
    "0  ";

// A remote caller on an ANSI terminal, the sysop's screen drawn directly,
// as the board runs it.
class LineEditorTest : public ::testing::Test {
 protected:
  LineEditorTest() {
    GoRemote(m);
    // Any value but 0 counts as on. With 0 here, ShowLocalCursor would do nothing and the cursor
    // tests would have nothing to see.
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
  }

  // Types `typed` as the caller and runs the prompt to its end.
  std::string Ask(const std::string& prompt, int16_t& length, std::string& allowed,
                  const std::string& typed, const std::string& mask = "") {
    // The keys must be waiting before GetInput starts, and must end in Enter unless the test ends
    // the prompt another way.
    m.line.Type(typed);
    // A marker no test types, so a return that never wrote the result can be told from an empty
    // line.
    std::string result = "unchanged";
    GetInput(mask, prompt, result, length, allowed);
    return result;
  }

  testing::FakeMachine m;
};

// --- the board's prompts --------------------------------------------------------

TEST_F(LineEditorTest, OneLinerPromptClipsTo78AndFillsTheRow) {
  // An empty prompt leaves room for 78 dashes, so 80 is cut to 78 and written back to the caller's
  // variable.
  int16_t length = 80;
  std::string allowed;
  // 78 characters fill the line; the 79th is ignored, backspace and Enter
  // still get in.
  const std::string typed = std::string(78, 'x') + "Z\bq\r";
  // The Z meets a full line and is dropped. The backspace then takes the last x, leaving 77, and q
  // fills the 78th place again.
  EXPECT_EQ(Ask("", length, allowed, typed), std::string(77, 'x') + "q");
  EXPECT_EQ(length, 78);
  EXPECT_EQ(allowed, DefaultKeys + "\b\r");

  const std::string guide = kGreen + "(" + std::string(78, '-') + ")" + kPlain;
  // The single blank before the x's is the one EditLine puts after the prompt, here an empty one.
  EXPECT_EQ(m.line.sent, guide + "\r\n" + " " + std::string(78, 'x') + kRubOut + "q\r\n");

  // Columns 1 to 80 exactly: the line end after it starts row 2, not row 3.
  EXPECT_EQ(testing::ScreenRow(1), "(" + std::string(78, '-') + ")");
  // Colour code 9 arrives on the local screen as foreground attribute 10.
  EXPECT_EQ(m.screen().frame().at(1, 1).fore, 10);
  EXPECT_EQ(testing::ScreenRow(2), " " + std::string(77, 'x') + "q");
  // The guide takes row 1 and the typing row 2, which ends at column 79 (one blank and 78
  // characters), so only the Enter moves the cursor to row 3.
  EXPECT_EQ(m.screen().Row(), 3);
  EXPECT_EQ(m.screen().Col(), 1);
}

TEST_F(LineEditorTest, ColorPromptPutsTheDigitsBelowTheDashes) {
  int16_t length = 2;
  std::string allowed = "0123456789";
  // The set refuses the a. The 1 and the 2 reach the limit of two, so the 3 is dropped although
  // the set lists it.
  EXPECT_EQ(Ask(kColorPrompt, length, allowed, "1a23\r"), "12");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(allowed, "0123456789\b\r");

  EXPECT_EQ(m.line.sent,
            std::string(47, ' ') + kGreen + "(--)" + kPlain + "\r\n" + kColorPrompt + " 12\r\n");
  EXPECT_EQ(testing::ScreenRow(1), std::string(47, ' ') + "(--)");
  EXPECT_EQ(testing::ScreenRow(2), kColorPrompt + " 12");
  const auto& frame = m.screen().frame();
  // The prompt is 47 columns wide: the bracket stands in column 48 above the added blank, and the
  // first dash in 49 above the first digit.
  EXPECT_EQ(frame.at(1, 49).ch, '-');
  EXPECT_EQ(frame.at(2, 49).ch, '1');
  EXPECT_EQ(frame.at(1, 50).ch, '-');
  EXPECT_EQ(frame.at(2, 50).ch, '2');
}

struct BoardPrompt {
  const char* what;
  std::string prompt;
  int16_t length;
  std::string allowed;
  std::string typed;
  std::string result;
  // The editor writes the clipped length back, so this differs from the length asked for when the
  // guide did not fit: 80 becomes 78.
  int16_t length_after;
  std::string first_row;  // the guide line, or "" when there is none
};

TEST(BoardPrompts, EachTakesWhatTheBoardExpects) {
  const std::vector<BoardPrompt> cases = {
      {"one-liner", "", 80, "", "Hi there, \"all\"!\r", "Hi there, all!", 78,
       "(" + std::string(78, '-') + ")"},
      {"colour", kColorPrompt, 2, "0123456789", "x3y6\r", "36", 2, std::string(47, ' ') + "(--)"},
      {"colour, nothing typed", kColorPrompt, 2, "0123456789", "\b\r", "", 2,
       std::string(47, ' ') + "(--)"},
      {"post?", kPostPrompt, 0, "YyNn\r", "yYnn\b\r", "yYn", 0, ""},
      {"post? Enter alone", kPostPrompt, 0, "YyNn\r", "\r", "", 0, ""},
      {"choice", kChoicePrompt, 0, "CcKkAa\r", "x k\r", "k", 0, ""},
  };
  for (const BoardPrompt& c : cases) {
    testing::FakeMachine m;
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    DoorSession.EndTime = static_cast<int32_t>(m.clock.now) + 3600;
    m.line.Type(c.typed);
    std::string result = "unchanged";
    int16_t length = c.length;
    std::string allowed = c.allowed;
    GetInputWatched("", c.prompt, result, length, allowed);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(length, c.length_after) << c.what;
    EXPECT_EQ(testing::ScreenRow(1), c.first_row) << c.what;
    const std::string typing_row = codec::StripCodes(c.prompt) + " " + c.result;
    EXPECT_EQ(m.screen().RowText(2), typing_row + std::string(80 - typing_row.size(), ' '))
        << c.what;
  }
}

TEST_F(LineEditorTest, NoGuideLineStillStartsAFreshLine) {
  int16_t length = 0;
  std::string allowed = "YyNn\r";
  m.screen().Write("Welcome!");
  m.line.sent.clear();
  EXPECT_EQ(Ask(kPostPrompt, length, allowed, "n\r"), "n");
  EXPECT_EQ(m.line.sent, "\r\n" + std::string(21, ' ') + "Would you like to enter a one-liner" +
                             "\x1b[0;1;37;40m" + "? n\r\n");
  EXPECT_EQ(testing::ScreenRow(1), "Welcome!");
  EXPECT_EQ(testing::ScreenRow(2), codec::StripCodes(kPostPrompt) + " n");
}

TEST_F(LineEditorTest, GuideLineWithoutAnsiCarriesNoEscape) {
  // The colour codes must vanish from the output rather than be sent raw, while the brackets and
  // dashes stay.
  DoorSession.AnsiOn = 0;
  int16_t length = 2;
  std::string allowed = "0123456789";
  EXPECT_EQ(Ask(kColorPrompt, length, allowed, "7\r"), "7");
  EXPECT_EQ(m.line.sent, std::string(47, ' ') + "(--)\r\n" + kColorPrompt + " 7\r\n");
}

TEST_F(LineEditorTest, ConsoleDeviceGetsWhatTheCallerGets) {
  DoorSession.DirectVideo = 0;
  int16_t length = 3;
  std::string allowed;
  EXPECT_EQ(Ask("Go:", length, allowed, "ab\bc\r"), "ac");
  // With direct drawing off, the local console is given the same byte stream as the caller, escape
  // sequences included.
  EXPECT_EQ(m.console.written, m.line.sent);
  EXPECT_EQ(m.line.sent, "   " + kGreen + "(---)" + kPlain + "\r\nGo: ab" + kRubOut + "c\r\n");
}

// --- lengths and prompts of every width -----------------------------------------

TEST_F(LineEditorTest, Prompt78WideLeavesNoGuideAndTakes1024) {
  // The colour code adds two bytes but no columns, so the visible width is exactly 78 and the room
  // is 0. The length of 10 becomes 0, which lifts the limit to 1024, and the last six of the 1030
  // keys are dropped.
  const std::string prompt =
      "\x03"
      "1" +
      std::string(78, 'P');
  int16_t length = 10;
  std::string allowed;
  EXPECT_EQ(Ask(prompt, length, allowed, std::string(1030, 'a') + "\r"), std::string(1024, 'a'));
  EXPECT_EQ(length, 0);
  // No guide: the line end, the prompt, its space, 1024 echoes, the line end.
  const std::string& sent = m.line.sent;
  EXPECT_EQ(sent.substr(0, 2), "\r\n");
  // The prompt is made of capital P's, so a bracket could only come from a guide, and each a
  // counted below is an echo.
  EXPECT_EQ(sent.find('('), std::string::npos);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 'a'), 1024);
}

TEST_F(LineEditorTest, LengthThatFitsIsLeftAsItIs) {
  int16_t length = 76;  // "ab" + 76 = 78
  std::string allowed;
  EXPECT_EQ(Ask("ab", length, allowed, "x\r"), "x");
  EXPECT_EQ(length, 76);
  EXPECT_EQ(testing::ScreenRow(1), "  (" + std::string(76, '-') + ")");

  // One more than fits: 2 + 77 passes 78, so the length comes back as 76. The set is the one the
  // first call completed.
  length = 77;
  m.line.sent.clear();
  EXPECT_EQ(Ask("ab", length, allowed, "x\r"), "x");
  EXPECT_EQ(length, 76);
}

// A prompt wider than the room, or a length below -1, would ask for a guide
// line of negative width: the line gets no guide and the length says 0.
TEST_F(LineEditorTest, ImpossibleWidthsGiveALineWithoutGuide) {
  // Widths of 79 and 100 would make the unsigned room wrap to a huge number if it were not held at
  // 0. A negative length is set to 0 before its unsigned comparison; otherwise -7 would count as
  // huge and be cut to 73 dashes instead of none.
  const std::vector<std::pair<std::string, int16_t>> cases = {
      {std::string(100, 'W'), 5},
      {std::string(79, 'W'), 1},
      {"Name:", -7},
      {"Name:", -32768},
  };
  for (const auto& [prompt, asked] : cases) {
    m.line.sent.clear();
    int16_t length = asked;
    std::string allowed;
    EXPECT_EQ(Ask(prompt, length, allowed, "ok\r"), "ok") << asked;
    EXPECT_EQ(length, 0) << asked;
    EXPECT_EQ(m.line.sent, "\r\n" + prompt + " ok\r\n") << asked;
  }
}

// --- keys -----------------------------------------------------------------------

TEST_F(LineEditorTest, BackspaceIntoAnEmptyLineOutputsNothing) {
  int16_t length = 0;
  std::string allowed;
  // The first two backspaces find an empty buffer and send nothing, so the prompt's own blank is
  // not eaten.
  EXPECT_EQ(Ask("Name:", length, allowed, "\b\bab\b\r"), "a");
  EXPECT_EQ(m.line.sent, "\r\nName: ab" + kRubOut + "\r\n");
  EXPECT_EQ(testing::ScreenRow(2), "Name: a");
}

TEST_F(LineEditorTest, BackspaceAfterTwoCharactersErasesOneColumn) {
  // Notes the local cursor's column at every pass; the keys come from the line.
  struct ColumnWatch : platform::Keyboard {
    std::vector<int> columns;
    std::string ReadKey() override {
      // Returning no key makes the poll go on to the caller's line, so the column is noted just
      // before each typed key is taken.
      columns.push_back(platform::Screen().Col());
      return {};
    }
  } watch;
  platform::InstallKeyboard(&watch);
  int16_t length = 0;
  std::string allowed;
  EXPECT_EQ(Ask(">", length, allowed, "ab\b\r"), "a");
  // The prompt and its blank leave the cursor in column 3; a moves it to 4, b to 5, and the
  // backspace returns it to 4, where Enter is read.
  EXPECT_EQ(watch.columns, (std::vector<int>{3, 4, 5, 4}));
  EXPECT_EQ(m.line.sent, "\r\n> ab" + kRubOut + "\r\n");
  EXPECT_EQ(testing::ScreenRow(2), "> a");
}

TEST(LineEditorKeys, DefaultSetIgnoresTheSixAndControls) {
  // The NUL needs the s suffix: as a plain literal it would convert to an empty string, and the
  // case would test nothing.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"double quote", "\""}, {"slash", "/"},     {"less-than", "<"},  {"greater-than", ">"},
      {"backquote", "`"},     {"tilde", "~"},     {"line feed", "\n"}, {"NUL", "\0"s},
      {"high byte", "\xb3"},  {"Ctrl-C", "\x03"}, {"Esc", "\x1b"},     {"Tab", "\t"},
      {"form feed", "\x0c"},
  };
  for (const auto& [what, key] : cases) {
    testing::FakeMachine m;
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    // The key sits between two accepted letters, so letting it in, echoing it or ringing a bell
    // would each show up in the comparisons below.
    m.line.Type("a" + key + "b\r");
    std::string result;
    int16_t length = 0;
    std::string allowed;
    GetInput("", ">", result, length, allowed);
    EXPECT_EQ(result, "ab") << what;
    EXPECT_EQ(m.line.sent, "\r\n> ab\r\n") << what;
  }
}

// The sysop typing in the caller's place edits as the caller does; a cursor
// key that edits nothing (Up) is ignored.
TEST_F(LineEditorTest, LocalCursorKeysEditAsTheCallersDo) {
  m.keyboard.Push("a");
  m.keyboard.Push("\0\x48"s);  // cursor up
  m.keyboard.Push("\0\x4b"s);  // cursor left
  m.keyboard.Push("b");
  m.keyboard.Push("\r");
  int16_t length = 0;
  std::string allowed;
  EXPECT_EQ(Ask(">", length, allowed, ""), "ba");
  EXPECT_EQ(m.line.sent, "\r\n> a\x1b[1Dba\x1b[1D\r\n");
}

// Not even a bell or a line feed: the cursor moves one column a character.
TEST_F(LineEditorTest, ControlKeysStayOutEvenWhenListed) {
  int16_t length = 0;
  std::string allowed = "ab\x03\x1b\t\x07\n\x0c\x02";
  EXPECT_EQ(Ask(">", length, allowed, "a\x07\n\x0c\x02\x03\x1b\tb\r"), "ab");
  EXPECT_EQ(m.line.sent, "\r\n> ab\r\n");
}

TEST_F(LineEditorTest, FullLineStillTakesBackspaceAndEnter) {
  int16_t length = 3;
  std::string allowed;
  // With a limit of 3 the d is dropped, the backspace makes room for x, and y meets a full line
  // again.
  EXPECT_EQ(Ask(">", length, allowed, "abcd\bxy\r"), "abx");
  EXPECT_EQ(m.line.sent.substr(m.line.sent.find("> ")), "> abc" + kRubOut + "x\r\n");
}

TEST_F(LineEditorTest, MaskEchoesInPlaceOfEveryCharacter) {
  int16_t length = 0;
  std::string allowed;
  // The mask replaces only the echo: three stars go out and one is rubbed out, while the buffer
  // keeps the real letters.
  EXPECT_EQ(Ask("Password:", length, allowed, "abc\b\r", "*"), "ab");
  EXPECT_EQ(m.line.sent, "\r\nPassword: ***" + kRubOut + "\r\n");
  EXPECT_EQ(testing::ScreenRow(2), "Password: **");
}

// A wider mask is a host program's own choice; the rub-out stays one column
// a key, so part of a wide mask is left standing. Meant: it is what callers
// of this editor have always seen.
TEST_F(LineEditorTest, BackspaceErasesOneColumnWhateverTheMask) {
  int16_t length = 0;
  std::string allowed;
  // Two keys print four columns and one is erased, leaving three on screen although the result
  // holds a single letter.
  EXPECT_EQ(Ask(">", length, allowed, "ab\b\r", "<>"), "a");
  EXPECT_EQ(m.line.sent, "\r\n> <><>" + kRubOut + "\r\n");
  EXPECT_EQ(testing::ScreenRow(2), "> <><");
}

TEST_F(LineEditorTest, CursorShownWhileTypingAndHiddenAfterEnter) {
  // Hidden beforehand, so a visible cursor during the polls can only be the editor's doing.
  m.screen().ShowCursor(false);
  bool visible_while_typing = false;
  struct Watch : platform::Keyboard {
    // A local struct cannot use the test's local variables directly, hence the pointer, which must
    // be set before the first poll.
    bool* seen;
    int polls = 0;
    std::string ReadKey() override {
      *seen = platform::Screen().CursorVisible();
      // Nothing on the first poll and Enter on the second, so the editor waits once before the
      // line ends.
      return ++polls == 2 ? "\r" : "";
    }
  } keys;
  keys.seen = &visible_while_typing;
  platform::InstallKeyboard(&keys);
  int16_t length = 0;
  std::string allowed;
  EXPECT_EQ(Ask(">", length, allowed, ""), "");
  EXPECT_TRUE(visible_while_typing);
  EXPECT_FALSE(m.screen().CursorVisible());
}

TEST_F(LineEditorTest, ConsoleDeviceModeLeavesTheCursorAlone) {
  DoorSession.DirectVideo = 0;
  m.screen().ShowCursor(false);
  int16_t length = 0;
  std::string allowed;
  EXPECT_EQ(Ask(">", length, allowed, "a\r"), "a");
  EXPECT_FALSE(m.screen().CursorVisible());
}

TEST_F(LineEditorTest, TrappedCarrierLossLeavesTheCursorVisible) {
  DoorSession.TrapErrors = -1;
  // The handler just returns, so the loss is resumed and the prompt comes back to its caller
  // instead of ending the door.
  SetErrorHandler([](int) {});
  m.line.Type("ab");
  struct DropAfter : platform::Keyboard {
    testing::MemoryLine* line;
    int polls = 0;
    std::string ReadKey() override {
      // The first two polls let a and b through from the line; the carrier goes on the third, with
      // both letters already in the buffer.
      if (++polls == 3) line->carrier = false;
      return {};
    }
  } keys;
  keys.line = &m.line;
  platform::InstallKeyboard(&keys);
  int16_t length = 0;
  std::string allowed;
  // EditLine assigns the result only on Enter, so the two letters are lost and the marker
  // survives. The cursor is hidden at that same point, which is why it is still visible here.
  EXPECT_EQ(Ask(">", length, allowed, ""), "unchanged");
  EXPECT_TRUE(m.screen().CursorVisible());
}

// --- TimedInput -----------------------------------------------------------------

// Keys that the caller types at given clock readings.
class KeysAtTimes : public platform::Keyboard {
 public:
  explicit KeysAtTimes(testing::FakeClock& clock) : clock_(clock) {}
  // Call this in order of time: only the front entry is looked at, so an early key queued behind a
  // late one would wait for it.
  void At(double when, std::string key) { due_.emplace_back(when, std::move(key)); }
  std::string ReadKey() override {
    if (due_.empty() || clock_.now < due_.front().first) return {};
    std::string key = due_.front().second;
    due_.pop_front();
    return key;
  }

 private:
  testing::FakeClock& clock_;
  std::deque<std::pair<double, std::string>> due_;
};

class TimedInputTest : public LineEditorTest {
 protected:
  // The base class is built first, so the machine's clock exists when keys takes its reference,
  // and this keyboard then replaces the machine's own.
  TimedInputTest() : keys(m.clock) { platform::InstallKeyboard(&keys); }
  KeysAtTimes keys;
};

TEST_F(TimedInputTest, AnyKeyRestartsTheTenSeconds) {
  for (const std::string& key : {"a"s, "\x1b"s /* refused, with a bell */}) {
    // Read anew on each pass, because the clock carries on from where the previous time-out left
    // it.
    const double start = m.clock.now;
    keys.At(start + 8, key);
    int16_t length = 20;
    EXPECT_EQ(TimedInput("", 10, length), "") << int(key[0]);
    // Ten quiet seconds after the key, not ten after the start.
    EXPECT_NEAR(m.clock.now - start, 18.0, 1e-6) << int(key[0]);
  }
}

TEST_F(TimedInputTest, QuietCallerTimesOutAndLosesWhatWasTyped) {
  m.screen().ShowCursor(false);
  const double start = m.clock.now;
  // Both keys are due at once and are taken in the order queued, so the restart after each leaves
  // the deadline at 10 seconds.
  keys.At(start, "h");
  keys.At(start, "i");
  int16_t length = 20;
  EXPECT_EQ(TimedInput("", 10, length), "");
  EXPECT_NEAR(m.clock.now - start, 10.0, 1e-6);
  EXPECT_EQ(m.line.sent, "hi");
  EXPECT_TRUE(m.screen().CursorVisible());
}

TEST_F(TimedInputTest, TimeOutAcrossMidnightStillEnds) {
  m.clock.now = 86395.0;
  int16_t length = 0;
  // The deadline is 86395 + 10 = 86405, which is reached because the clock does not fall back to 0
  // at 86400.
  EXPECT_EQ(TimedInput("", 10, length), "");
  EXPECT_NEAR(m.clock.now, 86405.0, 1e-6);
}

TEST_F(TimedInputTest, EnterReturnsTheLineAndHidesTheCursor) {
  m.screen().ShowCursor(false);
  m.line.Type("Bob\r");
  int16_t length = 0;
  EXPECT_EQ(TimedInput("", 30, length), "Bob");
  // A length of 0 is replaced by the real limit and written back, unlike in line mode, where 0
  // stays 0.
  EXPECT_EQ(length, 1024);
  EXPECT_EQ(m.line.sent, "Bob\r\n");
  EXPECT_FALSE(m.screen().CursorVisible());
  // All four keys were waiting, so the loop never reached its idle step.
  EXPECT_EQ(m.clock.sleeps, 0);
}

TEST_F(TimedInputTest, RefusedKeysRingTheCallersBell) {
  // A due time of 0 has already passed, so the first poll delivers this key.
  keys.At(0, "\0\x48"s);  // a local cursor key
  m.line.Type("\b\x03\x1b\tabc\b\r");
  int16_t length = 2;
  EXPECT_EQ(TimedInput("", 30, length), "a");
  EXPECT_EQ(length, 2);
  // Cursor key, Ctrl-C, Esc, Tab and the third letter ring; the backspace
  // into nothing does not.
  EXPECT_EQ(m.line.sent,
            "\x07\x07\x07\x07"
            "ab\x07" +
                kRubOut + "\r\n");
  // The bell is for the caller alone; the sysop's screen stays silent.
  EXPECT_EQ(m.screen().Bells(), 0);
}

TEST_F(TimedInputTest, TakesEveryOtherByteAndMasksIt) {
  m.line.Type("~\"/\xb3\r");
  int16_t length = 0;
  // TimedInput has no set of allowed keys, so characters the default set refuses are taken here,
  // the high byte included.
  EXPECT_EQ(TimedInput("#", 30, length), "~\"/\xb3");
  EXPECT_EQ(m.line.sent, "####\r\n");
}

TEST_F(TimedInputTest, TrappedCarrierLossReturnsNothing) {
  DoorSession.TrapErrors = -1;
  SetErrorHandler([](int) {});
  m.line.carrier = false;
  m.line.Type("abc\r");
  int16_t length = 0;
  EXPECT_EQ(TimedInput("", 30, length), "");
  // The carrier is checked before a key is fetched, so the four bytes are still in the line,
  // unread.
  EXPECT_EQ(m.line.input.size(), 4u);
}

TEST_F(TimedInputTest, LostCarrierEndsTheDoor) {
  m.line.carrier = false;
  int16_t length = 0;
  // Without trapping, the loss does not come back as an empty line but ends the program, so the
  // call has to run inside RunUntilExit.
  EXPECT_EQ(m.RunUntilExit([&] { (void)TimedInput("", 30, length); }), 0);
}

// --- ProperCase -----------------------------------------------------------------

TEST(ProperCase, RecasesWordByWord) {
  // Each character decides the case of the next one. In "1ST 2nd" the digit lies below 65 and so
  // starts a word: S stays a capital, T after it becomes small, and the n after the 2 is raised.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"jOHN o'BRIEN-smith", "John O'Brien-Smith"},
      {"abc DEF", "Abc Def"},
      {"x{yZ", "X{yz"},  // the opening brace is a letter of the word
      {"`aB", "`ab"},    // so is the backquote
      {"|aB", "|Ab"},    // the bar (124) ends a word
      {"_aB", "_Ab"},    // so do 91 to 95
      {"[z]Q", "[Z]Q"},
      {"@z", "@Z"},  // 64 is below the letters
      {"1ST 2nd", "1St 2Nd"},
      {"\x81xY", "\x81Xy"},  // bytes above 123 end a word
      {"", ""},
      {"  ", "  "},
  };
  for (const auto& [in, want] : cases) {
    std::string text = in;
    ProperCase(text);
    EXPECT_EQ(text, want) << in;
  }
}

// The caller's keys as terminals send them, each as the editor takes it:
// the line the caller meant, and the row showing it.
TEST(LineEditor, CallersKeysGiveTheLineTheyMeant) {
  for (const testing::CallerCase& c : testing::CallerCases()) {
    SCOPED_TRACE(c.what);
    testing::FakeMachine fresh;
    GoRemote(fresh);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    DoorSession.EndTime = 86400 * 3;
    fresh.line.Type(c.bytes + "\r");
    std::string result = "unchanged";
    int16_t length = 80;
    std::string allowed;
    GetInputWatched("", "", result, length, allowed);
    EXPECT_EQ(result, c.line);
    EXPECT_EQ(testing::ScreenRow(2), c.line.empty() ? "" : " " + c.line);
    // Nothing but the line's own characters, its rub-outs and the cursor's
    // moves inside it was echoed.
    const size_t typed = fresh.line.sent.rfind("\r\n ");
    ASSERT_NE(typed, std::string::npos);
    std::string echoed = fresh.line.sent.substr(typed + 3);
    for (const char* move : {"\x1b[1D", "\x1b[1C"}) {
      for (size_t at; (at = echoed.find(move)) != std::string::npos;) echoed.erase(at, 4);
    }
    for (size_t at; (at = echoed.find("\x08 \x08")) != std::string::npos;) {
      echoed.erase(at > 0 ? at - 1 : at, at > 0 ? 4 : 3);
    }
    EXPECT_EQ(echoed, c.line + "\r\n");
  }
}

}  // namespace
}  // namespace door
