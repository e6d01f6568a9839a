#include "door/output/language_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/codec/coded_text.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/end_time.h"
#include "door/session/file_exists.h"
#include "testing/fake_machine.h"
#include "testing/remote_caller.h"

namespace door {
namespace {

using door::testing::ScreenRow;

using door::codec::CodedColor;

class ShowLanguageTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GoRemote(m);
    DoorSession.DirectVideo = -1;
    DoorSession.AnsiOn = -1;
    // Every printed line runs the time check: give the caller an hour.
    SetEndTime(3600);
  }

  // What section `section` sends to the caller.
  std::string Section(int16_t section) {
    m.line.sent.clear();
    ShowLanguageText(section);
    return m.line.sent;
  }

  door::testing::FakeMachine m;
  door::testing::TempDir dir;
};

TEST_F(ShowLanguageTextTest, PrintsTheLinesOfTheAskedSection) {
  dir.Write("LINER.LAN", "~1\r\nFirst line\r\n" + CodedColor('2') + "Second\r\n~2\r\nOnly\r\n");
  EXPECT_EQ(Section(1), "First line\r\n\x1b[0;1;33;40mSecond\r\n");
  EXPECT_EQ(ScreenRow(1), "First line");
  EXPECT_EQ(ScreenRow(2), "Second");
  EXPECT_EQ(m.screen().frame().at(2, 1).fore, 14);
  EXPECT_EQ(Section(2), "Only\r\n");
  EXPECT_EQ(ScreenRow(3), "Only");
  EXPECT_EQ(Section(3), "");
  EXPECT_EQ(ScreenRow(4), "");
}

TEST_F(ShowLanguageTextTest, SectionNumberIsTheNumberAtTheStartOfTheHeader) {
  struct Case {
    const char* header;
    int16_t section;  // the one section that shows it; the others in `sections` do not
  };
  const Case cases[] = {
      {"~2 Welcome", 2}, {"~02", 2},  {"~ 7", 7},         {"~", 0},
      {"~Intro", 0},     {"~-4", -4}, {"~32767x", 32767},
  };
  const int16_t sections[] = {0, 2, 3, 7, -4, 32767};
  for (const Case& c : cases) {
    dir.Write("LINER.LAN", std::string("junk before\r\n") + c.header + "\r\ntext\r\n");
    for (int16_t s : sections) {
      EXPECT_EQ(Section(s), s == c.section ? "text\r\n" : "") << c.header << " asked " << s;
    }
  }
}

TEST_F(ShowLanguageTextTest, FractionsAndHugeNumbersMatchNoSection) {
  // A fraction, or a number past 16 bits, is no section number at all: it
  // is neither rounded nor wrapped onto one.
  const int16_t sections[] = {0, 2, 3, 32767, -32768, 1696};
  for (const char* header : {"~2.5", "~99999", "~-40000", "~67232"}) {
    dir.Write("LINER.LAN", std::string(header) + "\r\ntext\r\n");
    for (int16_t s : sections) EXPECT_EQ(Section(s), "") << header << " asked " << s;
  }
}

TEST_F(ShowLanguageTextTest, OnlyTheFirstMatchingSectionUpToTheNextHeader) {
  dir.Write("LINER.LAN", "before\r\n~1\r\n\r\none\r\n~5\r\nfive\r\n~1\r\nsecond one\r\n");
  // The empty line prints as an empty line; the text stops at "~5".
  EXPECT_EQ(Section(1), "\r\none\r\n");
  EXPECT_EQ(Section(5), "five\r\n");
}

TEST_F(ShowLanguageTextTest, AnyLineEndWillDo) {
  dir.Write("LINER.LAN", "~1\nunix\n~2\rmac\r~3\r\nlast without end");
  EXPECT_EQ(Section(1), "unix\r\n");
  EXPECT_EQ(Section(2), "mac\r\n");
  EXPECT_EQ(Section(3), "last without end\r\n");
}

TEST_F(ShowLanguageTextTest, MissingOrEmptyFileEndsTheDoor) {
  for (bool empty : {false, true}) {
    m.screen().Reset();
    m.line.sent.clear();
    if (empty) dir.Write("LINER.LAN", "");
    EXPECT_EQ(m.RunUntilExit([] { ShowLanguageText(1); }), 0) << "empty " << empty;
    EXPECT_EQ(ScreenRow(1), "No language file found.");
    EXPECT_EQ(m.screen().Row(), 2);
    // Straight onto the sysop's screen: the caller gets nothing.
    EXPECT_EQ(m.line.sent, "");
    EXPECT_FALSE(dir.Exists("LINER.LAN"));
  }
}

TEST_F(ShowLanguageTextTest, AHugeFileIsReadOnlySoFar) {
  // A line is cut after 1024 bytes, and only the first 10000 lines count.
  std::string file = "~1\r\n" + std::string(3000, 'x') + "\r\n";
  for (int i = 0; i < 10000; ++i) file += "filler\r\n";
  file += "~2\r\nbeyond\r\n";
  dir.Write("LINER.LAN", file);
  EXPECT_EQ(Section(2), "");
  const std::string one = Section(1);
  EXPECT_EQ(one.substr(0, 1026), std::string(1024, 'x') + "\r\n");
  EXPECT_EQ(one.size(), 1026 + 9998 * 8u);
}

TEST_F(ShowLanguageTextTest, FoundWhateverItsCase) {
  dir.Write("liner.lan", "~1\r\nlower case\r\n");
  EXPECT_EQ(Section(1), "lower case\r\n");
}

// Every word of a split until the first empty one, at most `limit`.
std::vector<std::string> Words(const std::string& text, const std::string& delimiters,
                               size_t limit = 16) {
  std::vector<std::string> words;
  std::string word = NextWord(text, delimiters);
  while (!word.empty() && words.size() < limit) {
    words.push_back(word);
    word = NextWord("", delimiters);
  }
  return words;
}

TEST(NextWord, SplitsAtEachDelimiter) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Words("one  two", " "), (V{"one", "two"}));
  EXPECT_EQ(Words(",a,,b", ","), (V{"a", "b"}));
  EXPECT_EQ(Words("a, b;c ", ", ;"), (V{"a", "b", "c"}));
  EXPECT_EQ(Words("   ", " "), V{});
  // With no delimiters the whole rest is one word.
  EXPECT_EQ(Words(" a b", ""), (V{" a b"}));
}

TEST(NextWord, EmptyTextGoesOnAndStaysEmptyAtTheEnd) {
  EXPECT_EQ(NextWord("one two", " "), "one");
  EXPECT_EQ(NextWord("", " "), "two");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextWord("", " "), "") << "call " << i;
  // A new text starts a new split.
  EXPECT_EQ(NextWord("x y", " "), "x");
  EXPECT_EQ(NextWord("p q", " "), "p");
  EXPECT_EQ(NextWord("", " "), "q");
}

TEST(NextWord, TheDelimiterSetIsTakenAtEachCall) {
  EXPECT_EQ(NextWord("a,b c", " "), "a,b");
  EXPECT_EQ(NextWord("", ","), " c");
}

TEST(NextWord, ATextLongerThanSixteenBitsStillEnds) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "w ";
  EXPECT_EQ(Words(text, " ", 30000).size(), 20000u);
}

}  // namespace
}  // namespace door
