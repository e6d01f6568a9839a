/*
 * Checks the packet writer and reader against each other and against bytes fixed by hand.
 * HeaderAtoB and OneLiner build the common input, and kHeaderAtoB spells out the header bytes it
 * must give, so a mistake shared by writer and reader cannot hide in a round trip. Two fixture
 * packets test the reader on input the writer here did not make. The rest cut, alter or overfill
 * written packets and check the reason returned and the messages kept.
 */
#include "door/ftn/ftn_packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/ftn_fixtures.h"
#include "testing/ftn_messages.h"

namespace door::ftn {
namespace {

using door::testing::BobsPost;
using door::testing::CarolsPost;
using door::testing::ExpectMessage;
using Lines = std::vector<std::string>;

// Bytes written as hex pairs, blanks between them ignored.
std::string Hex(std::string_view pairs) {
  // Takes small hex letters only, since a digit above '9' is counted from 'a'. A last digit
  // without its pair is dropped.
  std::string bytes;
  // Minus one means no first digit is waiting; a plain 0 could not say so, being a digit itself.
  int high = -1;
  for (const char c : pairs) {
    if (c == ' ') continue;
    const int digit = c <= '9' ? c - '0' : c - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high << 4 | digit);
      high = -1;
    }
  }
  return bytes;
}

// The fields run zone, net, node, point, domain, so this is 21:1/100.
const FtnAddress kNodeA{21, 1, 100, 0, ""};
const FtnAddress kNodeB{21, 1, 101, 0, ""};
const FtnTime kJanFirst{2027, 1, 1, 13, 31, 34};

// Leaves baud, product code and revision at their defaults, which kHeaderAtoB spells out: changing
// a default in the header struct breaks the byte comparison.
FtnPacketHeader HeaderAtoB() {
  FtnPacketHeader header;
  header.from = kNodeA;
  header.to = kNodeB;
  header.time = kJanFirst;
  header.password = "PKTPW";
  return header;
}

// Attribute and cost stay 0 unless a test sets them. The text goes in as given, so the caller
// supplies the AREA line and the CRs.
FtnPackedMessage OneLiner(const std::string& text) {
  FtnPackedMessage message;
  message.from = kNodeA;
  message.to = kNodeB;
  message.time = kJanFirst;
  message.to_name = "IBBS1LINE";
  message.from_name = "Alice";
  message.subject = "InterBBS Oneliner";
  message.text = text;
  return message;
}

// The header WriteFtnPacket makes of HeaderAtoB(), field by field.
const std::string kHeaderAtoB =
    Hex("6400 6500 eb07 0000 0100 0d00 1f00 2200"  // nodes 100, 101; 2027, month 0, 1st, 13:31:34
        "0000 0200 0100 0100 fe 02"                // baud 0, type 2, nets 1 and 1; product, 2.
        "504b545057000000"                         // PKTPW, NUL-padded to 8
        "1500 1500 0000 0001"                      // QOrgZone, QDestZone, auxNet, capability copy
        "00 00 0100"                               // product high, .0, capability word
        "1500 1500 0000 0000 00000000");           // zones, points, product-specific

TEST(WriteFtnPacket, WritesTheHeaderMessagesAndEnd) {
  const std::string text = "AREA:FSX_DAT\rAuthor: Alice\r";
  const std::string packet = WriteFtnPacket(HeaderAtoB(), {OneLiner(text)});
  // Seven little-endian words come first: type 2, nodes 100 and 101, nets 1 and 1, attribute,
  // cost. The lengths given for the strings count their NULs: 19 + 1 for the date, 9 + 1 and 5 + 1
  // for the names make 36, and 17 + 1 for the subject makes 18.
  const std::string message = Hex("0200 6400 6500 0100 0100 0000 0000") +
                              std::string("01 Jan 27  13:31:34\0IBBS1LINE\0Alice\0", 36) +
                              std::string("InterBBS Oneliner\0", 18) + text + std::string(1, '\0');
  EXPECT_EQ(packet, kHeaderAtoB + message + Hex("0000"));
  EXPECT_EQ(kHeaderAtoB.size(), 58u);
}

TEST(WriteFtnPacket, AnEmptyPacketIsTheHeaderAndItsEnd) {
  const std::string end = Hex("0000");
  EXPECT_EQ(WriteFtnPacket(HeaderAtoB(), {}), kHeaderAtoB + end);
}

// A sender with a point has ffff in the net field at 0x14, its real net 3 in auxNet at 0x26 and
// its point 7 at 0x32. The reader must put net 3 back from auxNet.
TEST(WriteFtnPacket, APointSenderGivesNetFfffAndAuxNet) {
  FtnPacketHeader header = HeaderAtoB();
  header.from = {21, 3, 100, 7, ""};
  header.password = "";
  const std::string packet = WriteFtnPacket(header, {});
  EXPECT_EQ(packet.substr(0x14, 2), Hex("ffff"));
  // With no password the field is still there, as eight NULs.
  EXPECT_EQ(packet.substr(0x1A, 8), std::string(8, '\0'));
  EXPECT_EQ(packet.substr(0x26, 2), Hex("0300"));
  EXPECT_EQ(packet.substr(0x32, 2), Hex("0700"));
  FtnPacket read;
  ASSERT_EQ(ReadFtnPacket(packet, read), "");
  EXPECT_EQ(read.header.from, (FtnAddress{21, 3, 100, 7, ""}));
}

TEST(WriteFtnPacket, CutsNamesAndDropsNuls) {
  FtnPacketHeader header = HeaderAtoB();
  // The NUL must go before the cut to 8 bytes: cutting first would keep "PASS", the NUL and "WOR",
  // and so lose the D.
  header.password = std::string("PASS\0WORDLONG", 13);
  FtnPackedMessage message = OneLiner(std::string("one\0two\r", 8));
  message.to_name = std::string(50, 't');
  // Dropping the NUL leaves "Alice" and 40 f's, which the cut to 35 bytes brings down to 30 f's.
  message.from_name = std::string("Al\0ice", 6) + std::string(40, 'f');
  message.subject = std::string(100, 's');
  const std::string packet = WriteFtnPacket(header, {message});
  EXPECT_EQ(packet.substr(0x1A, 8), "PASSWORD");
  FtnPacket read;
  ASSERT_EQ(ReadFtnPacket(packet, read), "");
  EXPECT_EQ(read.header.password, "PASSWORD");
  ASSERT_EQ(read.messages.size(), 1u);
  EXPECT_EQ(read.messages[0].to, std::string(35, 't'));
  EXPECT_EQ(read.messages[0].from, "Alice" + std::string(30, 'f'));
  EXPECT_EQ(read.messages[0].subject, std::string(71, 's'));
  EXPECT_EQ(read.messages[0].body, Lines{"onetwo"});
}

TEST(ReadFtnPacket, ReadsBackWhatTheWriterWrote) {
  // The AREA line and the MSGID kludge leave the body, so only "Hi" remains there.
  FtnPackedMessage second = OneLiner("AREA:FSX_DAT\r\x01MSGID: 21:1/100 00000002\rHi\r");
  second.from_name = "Bob";
  second.attribute = 0x0100;
  second.cost = 7;
  // Each field at the far end of the year and day shows a month or year stored one off, and
  // differs from the first message's date.
  second.time = {2026, 12, 31, 23, 59, 58};
  const std::string packet =
      WriteFtnPacket(HeaderAtoB(), {OneLiner("AREA:FSX_DAT\r * Origin: A (21:1/100)\r"), second});
  FtnPacket read;
  ASSERT_EQ(ReadFtnPacket(packet, read), "");
  EXPECT_EQ(read.header.from, kNodeA);
  EXPECT_EQ(read.header.to, kNodeB);
  EXPECT_EQ(read.header.time, kJanFirst);
  EXPECT_EQ(read.header.password, "PKTPW");
  EXPECT_EQ(read.header.product_code, kProductCode);
  EXPECT_EQ(read.header.revision_major, kRevisionMajor);
  EXPECT_EQ(read.header.revision_minor, kRevisionMinor);
  EXPECT_TRUE(read.header.type_2_plus);
  ASSERT_EQ(read.messages.size(), 2u);
  const FtnMessage& first = read.messages[0];
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(first.to, "IBBS1LINE");
  EXPECT_EQ(first.from, "Alice");
  EXPECT_EQ(first.subject, "InterBBS Oneliner");
  EXPECT_EQ(first.date_text, "01 Jan 27  13:31:34");
  EXPECT_EQ(first.date, kJanFirst);
  EXPECT_EQ(first.area, "FSX_DAT");
  // The AREA line is taken out into `area`, while the origin line stays in the body.
  EXPECT_EQ(first.body, Lines{" * Origin: A (21:1/100)"});
  EXPECT_EQ(first.origin, kNodeA);
  EXPECT_EQ(read.messages[1].number, 2u);
  EXPECT_EQ(read.messages[1].from, "Bob");
  EXPECT_EQ(read.messages[1].date_text, "31 Dec 26  23:59:58");
  EXPECT_EQ(read.messages[1].msgid, "21:1/100 00000002");
  EXPECT_EQ(read.messages[1].body, Lines{"Hi"});
}

// The revision 1.7 differs from the struct's default 2.0, so these checks fail if the reader
// leaves the defaults standing.
TEST(ReadFtnPacket, ReadsCrashwritesPacket) {
  FtnPacket packet;
  ASSERT_EQ(ReadFtnPacket(door::testing::FtnFixture("crashwrite-oneliner.pkt"), packet), "");
  EXPECT_EQ(packet.header.from, (FtnAddress{21, 1, 101, 0, ""}));
  EXPECT_EQ(packet.header.to, (FtnAddress{21, 1, 100, 0, ""}));
  EXPECT_EQ(packet.header.time, (FtnTime{2027, 1, 1, 14, 29, 10}));
  EXPECT_EQ(packet.header.baud, 0);
  EXPECT_EQ(packet.header.password, "PKTPW");
  EXPECT_EQ(packet.header.product_code, 0x00FE);
  EXPECT_EQ(packet.header.revision_major, 1);
  EXPECT_EQ(packet.header.revision_minor, 7);
  EXPECT_TRUE(packet.header.type_2_plus);
  ASSERT_EQ(packet.messages.size(), 1u);
  FtnMessage bob = BobsPost();
  bob.kludges.pop_back();  // no SEEN-BY or PATH before the toss
  bob.kludges.pop_back();
  ExpectMessage(packet.messages[0], bob);
}

// Four messages in one packet: each is found only if the one before it was measured to its exact
// end.
TEST(ReadFtnPacket, ReadsCrashmailsExportWithSeenByAndPath) {
  FtnPacket packet;
  ASSERT_EQ(ReadFtnPacket(door::testing::FtnFixture("crashmail-export.pkt"), packet), "");
  EXPECT_EQ(packet.header.from, (FtnAddress{21, 1, 100, 0, ""}));
  EXPECT_EQ(packet.header.to, (FtnAddress{21, 1, 104, 0, ""}));
  EXPECT_EQ(packet.header.time, (FtnTime{2027, 1, 1, 14, 29, 16}));
  EXPECT_EQ(packet.header.password, "");
  // The packet numbers its messages itself and names their area.
  FtnMessage dave = door::testing::DavesMessage();
  dave.number = 3;
  dave.area = "FSX_GEN";
  FtnMessage erin = door::testing::ErinsMessage();
  erin.number = 4;
  erin.area = "FSX_GEN";
  ASSERT_EQ(packet.messages.size(), 4u);
  ExpectMessage(packet.messages[0], BobsPost());
  ExpectMessage(packet.messages[1], CarolsPost());
  ExpectMessage(packet.messages[2], dave);
  ExpectMessage(packet.messages[3], erin);
}

TEST(ReadFtnPacket, TakesTheEndAsGivenAndLooksNoFurther) {
  // The last two bytes are the closing 00 00; the NUL ending the message text stands before them
  // and stays.
  const std::string whole = WriteFtnPacket(HeaderAtoB(), {OneLiner("Hi\r")});
  FtnPacket packet;
  // Without the closing 00 00, after a whole message.
  EXPECT_EQ(ReadFtnPacket(whole.substr(0, whole.size() - 2), packet), "");
  EXPECT_EQ(packet.messages.size(), 1u);
  // Junk after the 00 00 is not read.
  EXPECT_EQ(ReadFtnPacket(whole + "junk\x02", packet), "");
  // The same `packet` is read into twice, so a count of 1 also shows that the earlier message was
  // not kept.
  EXPECT_EQ(packet.messages.size(), 1u);
}

// The copy at 0x28 holds the capability word with its bytes swapped; zeroing it makes the two
// disagree. The 2+ zone fields still say 21, so getting 7 and 8 proves the zones came from
// QOrgZone and QDestZone instead.
TEST(ReadFtnPacket, ReadsAPacketWithoutTheCapabilityWord) {
  std::string bytes = WriteFtnPacket(HeaderAtoB(), {});
  bytes.replace(0x22, 4, Hex("0700 0800"));  // QOrgZone 7, QDestZone 8
  bytes.replace(0x28, 2, Hex("0000"));       // the copy no longer matches
  FtnPacket packet;
  ASSERT_EQ(ReadFtnPacket(bytes, packet), "");
  EXPECT_FALSE(packet.header.type_2_plus);
  EXPECT_EQ(packet.header.from, (FtnAddress{7, 1, 100, 0, ""}));
  EXPECT_EQ(packet.header.to, (FtnAddress{8, 1, 101, 0, ""}));
  EXPECT_EQ(packet.header.product_code, 0x00FE);
  EXPECT_EQ(packet.header.revision_minor, 0);
}

// `messages_before` is the number of whole messages that must still be in the packet when the
// reader stops.
struct Malformed {
  const char* what;
  std::string bytes;
  std::string reason;
  size_t messages_before;
};

TEST(ReadFtnPacket, RefusesMalformedPacketsWithTheReason) {
  // Cuts off the closing 00 00, so that each case can append its own bytes straight after the
  // header.
  const std::string header = WriteFtnPacket(HeaderAtoB(), {}).substr(0, 58);
  const std::string good = WriteFtnPacket(HeaderAtoB(), {OneLiner("Hi\r")});
  // The 60 bytes taken off are the header's 58 and the closing 2.
  const std::string one = good.substr(58, good.size() - 60);  // one packed message
  // Seven words make 14 bytes, and the date's 19 characters with their NUL make 20; a names field
  // can follow directly.
  const std::string fixed = one.substr(0, 14 + 20);           // its words and DateTime
  std::string wrong_type = header;
  wrong_type[0x12] = 1;
  std::string wrong_type_big = header;
  // In little-endian order 00 02 is 512, so a reader that looked at one byte or swapped them would
  // give another answer.
  wrong_type_big.replace(0x12, 2, Hex("0002"));
  // The first message takes 34 + 10 + 6 + 18 + 4 = 72 bytes, which puts the second at offset 130.
  const std::string second_at = std::to_string(58 + one.size());
  // A string field fails in two ways. If its full limit of bytes is there without a NUL, the
  // reason names the limit, as with 36 x's; if the packet ends sooner, as after "IBBS", it runs
  // past the end. The 33-byte case stops one byte short of the fixed part.
  const Malformed cases[] = {
      {"nothing", "", "header: 0 bytes, a packet header is 58", 0},
      {"a truncated header", header.substr(0, 57), "header: 57 bytes, a packet header is 58", 0},
      {"packet type 1", wrong_type, "packet type 1, not 2", 0},
      {"packet type 512", wrong_type_big, "packet type 512, not 2", 0},
      {"one stray byte", header + "\x02", "message 1 at offset 58: truncated", 0},
      {"message type 1", header + Hex("0100") + fixed.substr(2),
       "message 1 at offset 58: type 1, not 2", 0},
      {"a cut message header", header + fixed.substr(0, 33),
       "message 1 at offset 58: header runs past the end of the packet", 0},
      {"to name without NUL at its limit",
       header + fixed + std::string(36, 'x') + std::string(3, '\0'),
       "message 1 at offset 58: to name has no NUL within 36 bytes", 0},
      {"to name running past the end", header + fixed + "IBBS",
       "message 1 at offset 58: to name runs past the end of the packet", 0},
      {"from name without NUL", header + fixed + std::string("A\0", 2) + std::string(40, 'x'),
       "message 1 at offset 58: from name has no NUL within 36 bytes", 0},
      {"subject without NUL at its limit",
       header + fixed + std::string("A\0B\0", 4) + std::string(72, 's') + std::string(2, '\0'),
       "message 1 at offset 58: subject has no NUL within 72 bytes", 0},
      {"text running past the end", header + fixed + std::string("A\0B\0S\0", 6) + "text",
       "message 1 at offset 58: text runs past the end of the packet", 0},
      {"a broken second message", header + one + fixed + "x",
       "message 2 at offset " + second_at + ": to name runs past the end of the packet", 1},
  };
  for (const Malformed& c : cases) {
    // A new packet for each case keeps the message count from depending on the case before.
    FtnPacket packet;
    EXPECT_EQ(ReadFtnPacket(c.bytes, packet), c.reason) << c.what;
    EXPECT_EQ(packet.messages.size(), c.messages_before) << c.what;
  }
}

// The limit is inclusive: 10000 messages and the closing 00 00 read cleanly, while one more stops
// the reader with the first 10000 kept.
TEST(ReadFtnPacket, StopsAtItsMessageCount) {
  FtnPackedMessage empty;
  const std::vector<FtnPackedMessage> many(kMaxPacketMessages + 1, empty);
  FtnPacket packet;
  EXPECT_EQ(ReadFtnPacket(WriteFtnPacket(HeaderAtoB(), many), packet), "more than 10000 messages");
  EXPECT_EQ(packet.messages.size(), kMaxPacketMessages);
  const std::vector<FtnPackedMessage> most(kMaxPacketMessages, empty);
  EXPECT_EQ(ReadFtnPacket(WriteFtnPacket(HeaderAtoB(), most), packet), "");
}

TEST(ReadFtnPacket, RefusesAPacketOverItsSize) {
  std::string big = WriteFtnPacket(HeaderAtoB(), {});
  // The padding follows a complete empty packet and would otherwise go unread, so only the size
  // check can refuse this one. The size is 16 * 1024 * 1024 + 1.
  big.resize(kMaxPacketBytes + 1, '\0');
  FtnPacket packet;
  EXPECT_EQ(ReadFtnPacket(big, packet), "packet of 16777217 bytes, more than 16777216");
}

}  // namespace
}  // namespace door::ftn
