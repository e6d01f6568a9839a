/*
 * Runs the echo intake and the packet output on real files in a temporary folder, where the JAM
 * and *.MSG fixtures are copied in and ZINDO.DAT, ZINDO.WHO and ZINDO.NET are written or read back
 * by relative names. Import takes the echo in once through ImportPosts, then reloads the lines and
 * their authors, so a test checks what reached the disk as well as the counts returned. The
 * outgoing test reads its packet back with the packet reader and the one-liner reader.
 */
#include "board/board_network.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/codec/coded_text.h"
#include "door/ftn/ftn_packet.h"
#include "testing/fake_machine.h"
#include "testing/ftn_fixtures.h"
#include "testing/ftn_messages.h"

namespace board {
namespace {

namespace ftn = door::ftn;
using door::testing::FtnFixture;

// A node directory with the JAM base crashmail tossed Bob's (21:1/101) and
// Carol's (21:1/102) posts into, and a *.MSG area with two other messages.
class NetworkTest : public ::testing::Test {
 protected:
  // Folders are made by relative names and filled through dir, so dir's folder must be the working
  // one by then. As a member it is set up before this body runs.
  NetworkTest() {
    mkdir("echo", 0755);
    for (const char* ending : {".jhr", ".jdt", ".jdx"}) {
      dir.Write(std::string("echo/fsx_dat") + ending,
                FtnFixture(std::string("jam/fsx_dat") + ending));
    }
    mkdir("gen", 0755);
    for (const char* name : {"1.msg", "2.msg", "3.msg"}) {
      dir.Write(std::string("gen/") + name, FtnFixture(std::string("msg/fsx_gen/") + name));
    }
    mkdir("out", 0755);
    net.address = "21:1/100";
    net.system = "Test BBS A";
    net.packets = "out";
    net.echo = "echo/fsx_dat";
  }

  // A taking-in as the door makes one, the lines it leaves and their authors.
  NetworkImport Import() {
    // The empty last argument means nothing is published. The board is read again after
    // ImportPosts returns and the authors are matched to the lines just read, so lines[i] and
    // authors[i] belong together. The read's error is dropped, since a board that was never
    // written is a valid outcome here.
    NetworkImport done = ImportPosts("ZINDO.DAT", net, PlainLockWait(1), {});
    std::string error;
    lines = ReadBoardLines("ZINDO.DAT", error);
    authors = ReadLineAuthors("ZINDO.DAT", lines);
    return done;
  }

  door::testing::FakeMachine m;
  door::testing::TempDir dir;
  NetworkSettings net;
  std::vector<std::string> lines;
  std::vector<LineAuthor> authors;
};

TEST_F(NetworkTest, TheEchosOneLinersComeOnTopNewestFirstWithWhoWroteThem) {
  // The literal is split after \x03 because a hex escape takes every hex digit that follows:
  // joined, "\x034a" would be a single escape, not Ctrl-C and the colour code 4.
  dir.Write("ZINDO.DAT",
            "\x03"
            "4a line of ours\r\n");
  const NetworkImport done = Import();
  EXPECT_EQ(done.error, "");
  EXPECT_EQ(done.intake.error, "");
  EXPECT_EQ(done.intake.taken, 2);
  EXPECT_EQ(done.intake.skipped, 0);
  EXPECT_EQ(lines[0],
            "\x03"
            "0Second post and its second line");
  EXPECT_EQ(lines[1],
            "\x03"
            "2Hello from node B");  // |14, yellow
  EXPECT_EQ(lines[2],
            "\x03"
            "4a line of ours");
  EXPECT_EQ(authors[0].author, "Carol");
  EXPECT_EQ(authors[0].system, "Test BBS C");
  // rfind with position 0 can match at the start alone, so this asks whether the MSGID begins with
  // Carol's address.
  EXPECT_EQ(authors[0].msgid.rfind("21:1/102", 0), 0u) << authors[0].msgid;
  // Twenty characters is the length of YYYY-MM-DDTHH:MM:SSZ: ten for the date, the T, eight for
  // the time, the Z.
  EXPECT_EQ(authors[0].date.size(), 20u) << authors[0].date;
  EXPECT_EQ(authors[1].author, "Bob");
  EXPECT_FALSE(authors[2].known());
  const NetworkState state = ReadNetworkState("ZINDO.DAT", net.echo);
  EXPECT_EQ(state.last_read, 2u);
  EXPECT_NE(state.last_in.find("Carol@Test BBS C: Second post"), std::string::npos)
      << state.last_in;

  // Read once: the mark holds. Counted from the start again (another echo's
  // mark), the posts are on the board already and are not taken twice.
  EXPECT_EQ(Import().intake.taken, 0);
  // Were the 99 believed for this echo, both messages would lie behind the mark and none would be
  // skipped. The skipped count of 2 proves they were read again from the start and refused as
  // known.
  dir.Write("ZINDO.NET", "[echo]\r\narea = elsewhere\r\nlast_read = 99\r\n");
  const NetworkImport again = Import();
  EXPECT_EQ(again.intake.taken, 0);
  EXPECT_EQ(again.intake.skipped, 2);
  EXPECT_EQ(lines[0],
            "\x03"
            "0Second post and its second line");
  // The mark is saved even when no post was taken, and under this echo's name, replacing the one
  // for elsewhere.
  EXPECT_EQ(ReadNetworkState("ZINDO.DAT", net.echo).last_read, 2u);
}

// A one-liner post as a tosser stores it, its text NUL-ended.
std::string StoredPost(const std::string& from, const std::string& text) {
  // The NUL is added as a counted string: a plain "\0" literal converts to an empty string and
  // would add nothing.
  return door::testing::StoredMessage(from, kIbolTo, kIbolSubject, text + std::string(1, '\0'), 0,
                                      "01 Jan 27  13:31:34");
}

TEST_F(NetworkTest, APostAlreadyOnTheBoardIsKnownAfterAnotherCameOnTop) {
  // Zed's line is on the board already, without a MSGID; the echo brings a
  // new post, then Zed's again.
  dir.Write("ZINDO.DAT",
            "\x03"
            "0again\r\n");
  // The fields after the line are author, system, date and MSGID, parted by tabs, the last one
  // empty. Zed's stored post has no MSGID either and its time is 13:31:34, not midnight, so
  // neither of those can be what makes it known.
  dir.Write("ZINDO.WHO",
            "# who\r\n\x03"
            "0again\tZed\tFar BBS\t2027-01-01T00:00:00Z\t\r\n");
  mkdir("stored", 0755);
  dir.Write("stored/2.msg", StoredPost("Ann", "Author: Ann\rSource: Near\rOneliner: first\r"));
  dir.Write("stored/3.msg", StoredPost("Zed", "Author: Zed\rSource: Far BBS\rOneliner: again\r"));
  net.echo = "stored";
  const NetworkImport done = Import();
  EXPECT_EQ(done.intake.error, "");
  // Ann's post goes on top first, so Zed's old line is second when his post is looked at. A check
  // against the top line alone would take it again and leave "again" in lines[0].
  EXPECT_EQ(done.intake.taken, 1);
  EXPECT_EQ(done.intake.skipped, 1);
  EXPECT_EQ(lines[0],
            "\x03"
            "0first");
  EXPECT_EQ(lines[1],
            "\x03"
            "0again");
  EXPECT_EQ(lines[2], " ");
}

TEST_F(NetworkTest, OurOwnPostsAndIgnoredOnesStayOff) {
  struct Case {
    std::string address;
    std::vector<std::string> ignore;
    std::string top;  // the author on top afterwards
  };
  // Each case keeps one of the two posts out, by the sender's address or by the ignore list, so
  // one is taken, one skipped, and the row under it stays blank.
  const Case cases[] = {
      {"21:1/101", {}, "Carol"},            // Bob's posts are ours: not taken back
      {"21:1/100", {"carol"}, "Bob"},       // an author ignored, whatever the case
      {"21:1/100", {"Test BBS C"}, "Bob"},  // a system ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // All three files must go between cases: a kept mark of 2 would leave nothing to read, and
    // kept lines would make the posts known.
    std::remove("ZINDO.DAT");
    std::remove("ZINDO.WHO");
    std::remove("ZINDO.NET");
    net.address = c.address;
    net.ignore = c.ignore;
    const NetworkImport done = Import();
    EXPECT_EQ(done.intake.taken, 1);
    EXPECT_EQ(done.intake.skipped, 1);
    EXPECT_EQ(authors[0].author, c.top);
    EXPECT_EQ(lines[1], " ");
  }
}

TEST_F(NetworkTest, AStoredMessageFolderOfOtherTrafficGivesNoLineButMovesTheMark) {
  net.echo = "gen";
  const NetworkImport done = Import();
  EXPECT_EQ(done.intake.error, "");
  EXPECT_EQ(done.intake.taken, 0);
  // The folder holds three files but two count: 1.msg is not taken as a message, while the mark
  // still ends at 3, the highest number there.
  EXPECT_EQ(done.intake.skipped, 2);
  EXPECT_FALSE(dir.Exists("ZINDO.DAT")) << "nothing to write";
  // Without this move every later run would read the same useless messages again.
  EXPECT_EQ(ReadNetworkState("ZINDO.DAT", "gen").last_read, 3u);
}

TEST_F(NetworkTest, AnAuthorsDateIsInUtcByTheMessagesZone) {
  // Written 01 Jan 27 13:31:34 by the writer's clock.
  struct Case {
    // Goes in front of the post's text. UTC is the written time less the zone: 13:31:34 less -5:00
    // is 18:31:34, less 1:30 is 12:01:34, and less 14:00 falls on the day before, at 23:31:34. A
    // zone that is not an optional sign and four digits is dropped, and the time stands as
    // written.
    const char* zone_line;
    const char* date;
  } cases[] = {
      {"", "2027-01-01T13:31:34Z"},
      {"\x01TZUTC: -0500\r", "2027-01-01T18:31:34Z"},
      {"\x01TZUTC: 0130\r", "2027-01-01T12:01:34Z"},
      {"\x01TZUTC: +1400\r", "2026-12-31T23:31:34Z"},
      {"\x01TZUTC: -05\r", "2027-01-01T13:31:34Z"},     // not four digits
      {"\x01TZUTC: -05x0\r", "2027-01-01T13:31:34Z"},   // not digits
      {"\x01TZUTC: --0500\r", "2027-01-01T13:31:34Z"},  // two signs
      {"\x01TZUTC: -00500\r", "2027-01-01T13:31:34Z"},  // five digits
  };
  mkdir("zones", 0755);
  net.echo = "zones";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone_line);
    dir.Write("ZINDO.DAT", " \r\n");
    dir.Write("ZINDO.WHO", "# who\r\n");
    // An empty state file is a fresh start. Each case reuses the number 2, so a mark left by the
    // case before would hide the new message.
    dir.Write("ZINDO.NET", "");
    dir.Write("zones/2.msg", StoredPost("Ann", std::string(c.zone_line) +
                                                   "Author: Ann\rSource: Near\rOneliner: hi\r"));
    const NetworkImport done = Import();
    // Stops the test here when nothing came, as authors[0] would then say nothing about the date.
    ASSERT_EQ(done.intake.taken, 1);
    EXPECT_EQ(authors[0].date, c.date);
  }
}

TEST_F(NetworkTest, AnEchoTheTosserHasNotMadeYetIsNoFault) {
  // A path with neither a folder nor a JAM base is an empty intake, not an error, so the door can
  // run before the first post arrives.
  net.echo = "echo/not_yet";
  const NetworkImport done = Import();
  EXPECT_EQ(done.error, "");
  EXPECT_EQ(done.intake.error, "");
  EXPECT_EQ(done.intake.taken, 0);
}

TEST_F(NetworkTest, APostGoesOutAsAPacketTheTosserTakes) {
  NetworkState state;
  state.last_serial = 0x70000000;  // ahead of the clock: the next is one more
  net.password = "PKTPW";
  net.link = "21:1/1";
  std::string path;
  // The time given, 1798810000, is below 0x70000000 (1879048192), so a serial taken from the clock
  // would go backwards. The higher of the two has to win, plus one.
  ASSERT_EQ(PostOut(net,
                    "\x03"
                    "2Hello from A",
                    "Dana Kowalski", 1798810000, state, path),
            "");
  EXPECT_EQ(state.last_serial, 0x70000001u);
  // The packet is named by its serial in eight hex digits, the same digits that end the MSGID, so
  // a new serial is also a new file name.
  EXPECT_EQ(path, "out/70000001.pkt");
  ftn::FtnPacket packet;
  ASSERT_EQ(ftn::ReadFtnPacket(dir.Read(path), packet), "");
  EXPECT_EQ(ftn::FtnAddressText(packet.header.from), "21:1/100");
  EXPECT_EQ(ftn::FtnAddressText(packet.header.to), "21:1/1");
  EXPECT_EQ(packet.header.password, "PKTPW");
  ASSERT_EQ(packet.messages.size(), 1u);
  const ftn::FtnMessage& message = packet.messages[0];
  EXPECT_EQ(message.area, "FSX_DAT");
  EXPECT_EQ(message.to, "IBBS1LINE");
  EXPECT_EQ(message.from, "Dana Kowalski");
  EXPECT_EQ(message.subject, "InterBBS Oneliner");
  EXPECT_EQ(message.msgid, "21:1/100 70000001");
  // The board's colour code 2 goes out as |14|16, and its Ctrl-C never reaches the network.
  EXPECT_EQ(message.body,
            (std::vector<std::string>{"Author: Dana Kowalski", "Source: Test BBS A",
                                      "Oneliner: |14|16Hello from A", "--- Zindo 2.00b",
                                      " * Origin: Test BBS A (21:1/100)"}));
  // The round trip: what PostOut wrote must read as a valid one-liner and give the caller's line
  // again, with the tear and origin lines kept out of its text.
  const IbolRead back = ReadIbolPost({message.to, message.from, message.subject, message.body});
  EXPECT_EQ(back.skip, IbolSkip::kNone);
  EXPECT_EQ(BoardLineOf(back.post),
            "\x03"
            "2Hello from A");

  // The next post is a packet of its own, never in place of the first.
  std::string second;
  // The time is the same as for the first post, so the serial can grow only from the state. That
  // is what keeps two posts within one second apart.
  ASSERT_EQ(PostOut(net,
                    "\x03"
                    "5again",
                    "Dana Kowalski", 1798810000, state, second),
            "");
  EXPECT_EQ(second, "out/70000002.pkt");
  EXPECT_TRUE(dir.Exists(path));
  EXPECT_NE(state.last_out.find("Dana Kowalski@Test BBS A: again"), std::string::npos);

  // A packets folder that is not there: the failure, and the serial stays.
  net.packets = "gone";
  // A post that fails must not use up a serial, so the state still holds the one of the second
  // packet.
  EXPECT_NE(PostOut(net,
                    "\x03"
                    "5third",
                    "Dana Kowalski", 1798810000, state, path),
            "");
  EXPECT_EQ(state.last_serial, 0x70000002u);
}

TEST(BoardLineOf, AGreyLineCutToWhatACallersLineHolds) {
  IbolPost post;
  post.text = std::string(300, 'x');
  const std::string line = BoardLineOf(post);
  EXPECT_EQ(line.substr(0, 2),
            "\x03"
            "0");
  // The limit of 78 counts visible characters; the two bytes of the colour code come on top of it.
  EXPECT_EQ(door::codec::StripCodes(line).size(), 78u);
  post.text =
      "\x03"
      "9green";
  // A text that starts with its own colour keeps it, with no grey code put before it.
  EXPECT_EQ(BoardLineOf(post),
            "\x03"
            "9green");
}

TEST(NetworkState, WrittenAndReadBackAndAMarkForAnotherEchoStartsOver) {
  door::testing::TempDir dir;
  NetworkState state;
  state.echo = "/var/spool/ftn/fsx_dat";
  state.last_read = 42;
  state.last_serial = 0x37aab600;
  state.last_in = "in\x1b[31m";
  state.last_out = "out";
  ASSERT_EQ(WriteNetworkState("ZINDO.DAT", state), "");
  NetworkState back = ReadNetworkState("ZINDO.DAT", state.echo);
  EXPECT_EQ(back.last_read, 42u);
  EXPECT_EQ(back.last_serial, 0x37aab600u);
  // The escape byte becomes a blank rather than vanishing, so what is left is plain text that
  // cannot steer a terminal.
  EXPECT_EQ(back.last_in, "in [31m");  // no control byte is kept
  EXPECT_EQ(back.last_out, "out");
  // The mark means something only in the echo it was counted in, so it falls to 0. The serial
  // belongs to our address instead: starting it over could repeat a MSGID already sent.
  back = ReadNetworkState("ZINDO.DAT", "/elsewhere");
  EXPECT_EQ(back.last_read, 0u);
  EXPECT_EQ(back.last_serial, 0x37aab600u) << "our serials go on whatever echo is read";
}

}  // namespace
}  // namespace board
