/*
 * Checks the echomail writer by its exact bytes and by a round trip, where SplitFtnText parses the
 * text again and the area, kludges, body and origin are compared. The EchomailText tests start
 * from Post() and change at most the fields they are about. The serial tests pass the time in as a
 * number, so the real clock plays no part.
 */
#include "door/ftn/ftn_echomail.h"

#include <gtest/gtest.h>

#include <string>

#include "door/ftn/ftn_message.h"

namespace door::ftn {
namespace {

FtnEchomail Post() {
  FtnEchomail post;
  post.area = "FSX_DAT";
  // The fourth number is the point; at 0 it is left out and the address prints as 21:1/100.
  post.from = {21, 1, 100, 0, ""};
  post.serial = 0x37aab600;
  post.program = "Zindo 2.0";
  post.body = {"Author: Alice", "Source: Test BBS A", "Oneliner: |14Hello from node A"};
  post.origin = "Test BBS A";
  return post;
}

TEST(EchomailText, WritesTheLinesInOrder) {
  EXPECT_EQ(EchomailText(Post()),
            "AREA:FSX_DAT\r"
            "\x01MSGID: 21:1/100 37aab600\r"
            "\x01PID: Zindo 2.0\r"
            "\x01"
            "CHRS: CP437 2\r"
            "\x01TZUTC: 0000\r"
            "Author: Alice\rSource: Test BBS A\rOneliner: |14Hello from node A\r"
            "--- Zindo 2.0\r"
            " * Origin: Test BBS A (21:1/100)\r");
}

TEST(EchomailText, ReadsBackAsTheSameMessage) {
  FtnEchomail post = Post();
  // With point 3 the address prints as 21:1/100.3, which both the MSGID line and the origin line
  // must carry.
  post.from = {21, 1, 100, 3, ""};
  FtnMessage message;
  SplitFtnText(EchomailText(post), true, message);
  EXPECT_EQ(message.area, "FSX_DAT");
  EXPECT_EQ(message.msgid, "21:1/100.3 37aab600");
  EXPECT_EQ(message.kludges,
            (std::vector<std::string>{"MSGID: 21:1/100.3 37aab600", "PID: Zindo 2.0",
                                      "CHRS: CP437 2", "TZUTC: 0000"}));
  // Post()'s three lines, then the tear line and the origin line, which the split leaves in the
  // body.
  EXPECT_EQ(message.body.size(), 5u);
  EXPECT_EQ(message.origin, (FtnAddress{21, 1, 100, 3, ""}));
}

TEST(EchomailText, GivesTheOffsetWithItsSign) {
  // 5000 minutes is over a day, so it is clamped to 1439 and printed as 2359.
  const std::pair<int, std::string> cases[] = {
      {0, "0000"},     {60, "0100"},  {-300, "-0500"}, {330, "0530"},
      {-570, "-0930"}, {765, "1245"}, {5000, "2359"},  {-5000, "-2359"},
  };
  for (const auto& [minutes, text] : cases) {
    FtnEchomail post = Post();
    post.utc_offset_minutes = minutes;
    FtnMessage message;
    SplitFtnText(EchomailText(post), true, message);
    EXPECT_EQ(KludgeValue(message, "TZUTC"), text) << minutes;
  }
}

TEST(EchomailText, WritesTidForATosser) {
  FtnEchomail post = Post();
  post.program_kludge = ProgramKludge::kTid;
  const std::string text = EchomailText(post);
  // The CR in front shows that the kludge starts a line of its own.
  EXPECT_NE(text.find("\r\x01TID: Zindo 2.0\r"), std::string::npos);
  EXPECT_EQ(text.find("PID:"), std::string::npos);
}

TEST(EchomailText, NothingGivenMakesAnotherKindOfLine) {
  FtnEchomail post = Post();
  // Dropping CR and 0x01 joins the two halves, so the PATH text becomes part of the area's name.
  post.area = "FSX\r\x01PATH: 1/1";
  post.program = "Zin\rdo";
  // The length 8 keeps the NUL and what follows it; from the bare literal the string would end at
  // "nul".
  post.body = {"\x01PID: forged", "two\rlines", std::string("nul\0here", 8), "\x1b[1mbold", "a\nb"};
  post.origin = "BBS\r\x01X";
  FtnMessage message;
  SplitFtnText(EchomailText(post), true, message);
  EXPECT_EQ(message.area, "FSXPATH: 1/1");
  // The writer's own four: MSGID, PID, CHRS and TZUTC.
  EXPECT_EQ(message.kludges.size(), 4u);
  EXPECT_EQ(KludgeValue(message, "PID"), "Zindo");
  EXPECT_EQ(message.body,
            (std::vector<std::string>{"PID: forged", "twolines", "nulhere", "\x1b[1mbold", "ab",
                                      "--- Zindo", " * Origin: BBSX (21:1/100)"}));
}

TEST(EchomailText, CutsTheTearAndOriginLines) {
  FtnEchomail post = Post();
  post.program = std::string(50, 'p');
  post.origin = std::string(100, 'o');
  // This address prints in 23 bytes, 26 with its space and brackets. With the 11 bytes of " *
  // Origin: " that leaves 42 of the 79 for the text.
  post.from = {65535, 65535, 65535, 65535, ""};
  FtnMessage message;
  SplitFtnText(EchomailText(post), true, message);
  ASSERT_EQ(message.body.size(), 5u);
  // 35 bytes less the 4 of "--- ".
  EXPECT_EQ(message.body[3], "--- " + std::string(31, 'p'));
  EXPECT_EQ(message.body[4], " * Origin: " + std::string(42, 'o') + " (65535:65535/65535.65535)");
  EXPECT_EQ(message.body[4].size(), 79u);
  EXPECT_EQ(message.origin, post.from);
}

TEST(NextMsgidSerial, FollowsTheClockAndNeverRepeats) {
  const struct {
    uint32_t last;
    int64_t now;
    uint32_t next;
  } cases[] = {
      {0, 1798810166, 1798810166},           // first: the clock
      {1798810166, 1798810166, 1798810167},  // same second: one more
      {1798810200, 1798810166, 1798810201},  // clock behind the last: one more
      {1798810166, 1798819999, 1798819999},  // later: the clock again
      {5, -100, 6},                          // a clock before 1970 counts as 0
      {0, int64_t{1} << 40, 0xFFFFFFFF},     // past 2106: the most there is
      {0xFFFFFFFF, 1798810166, 1798810166},  // after the most: starts over at the clock
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextMsgidSerial(c.last, c.now), c.next) << c.last << " " << c.now;
  }
}

TEST(NextMsgidSerial, IsStrictlyIncreasingForABurst) {
  uint32_t last = 0;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t next = NextMsgidSerial(last, 1798810166);
    EXPECT_GT(next, last);
    last = next;
  }
  // The first call gives the clock itself, and the other 999 add one each.
  EXPECT_EQ(last, 1798810166u + 999u);
}

}  // namespace
}  // namespace door::ftn
