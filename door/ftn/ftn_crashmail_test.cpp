// The strongest check of the writer: a packet made here, tossed by the
// network's real tosser (Debian's crashmail) into a JAM area and a *.MSG
// area, and read back by the readers here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/ftn/ftn_echomail.h"
#include "door/ftn/ftn_jam.h"
#include "door/ftn/ftn_msg.h"
#include "door/ftn/ftn_packet.h"
#include "door/ftn/ftn_packet_file.h"
#include "testing/fake_machine.h"
#include "testing/ftn_messages.h"

namespace door::ftn {
namespace {

using door::testing::ExpectMessage;
using Lines = std::vector<std::string>;

// The hub is the node the tosser runs as, the BBS the one that writes the posts; they come back as
// PATH: 1/100 and as the 21:1/101 of the MSGID.
const FtnAddress kHub{21, 1, 100, 0, ""};
const FtnAddress kBbs{21, 1, 101, 0, ""};
const FtnTime kWritten{2027, 1, 1, 13, 31, 34};

// The tosser's settings for one node, 21:1/100, with every path under `f`.
std::string Prefs(const std::string& f) {
  // The F in the paths stands for the test's folder and is replaced below. FSX_DAT is kept as a
  // JAM base and FSX_GEN as a *.MSG folder, so one run tries both readers; BAD is there to catch
  // what the tosser will not file.
  std::string prefs = R"(SYSOP "Sysop A"
LOGFILE "F/log/crashmail.log"
LOGLEVEL 5
DUPEFILE "F/data/dupes" 200
DUPEMODE BAD
DEFAULTZONE 21
INBOUND "F/in"
OUTBOUND "F/outb"
TEMPDIR "F/tmp"
CREATEPKTDIR "F/tmp"
PACKETDIR "F/tmp"
STATSFILE "F/data/stats"
AKA 21:1/100
DOMAIN "fsxnet"
NETMAIL "NETMAIL" 21:1/100 JAM "F/msg/netmail"
AREA "BAD" 21:1/100 JAM "F/msg/bad"
AREA "FSX_DAT" 21:1/100 JAM "F/msg/fsx_dat"
AREA "FSX_GEN" 21:1/100 MSG "F/msg/fsx_gen"
)";
  // The quote and slash in the pattern keep other F's, as in FSX_DAT, out of it. The F becomes the
  // path and the search goes on behind it: with /tmp/a, "F/in" turns into "/tmp/a/in".
  for (size_t at = prefs.find("\"F/"); at != std::string::npos; at = prefs.find("\"F/", at)) {
    prefs.replace(at + 1, 1, f);
    at += 1 + f.size();
  }
  return prefs;
}

// One post from the BBS to the hub. The serial ends up in the MSGID, 0x6b37b836 as 21:1/101
// 6b37b836, so two posts need different ones to be told apart.
FtnPackedMessage Echo(const std::string& area, uint32_t serial, const std::string& to,
                      const std::string& subject, const Lines& body) {
  FtnEchomail post;
  post.area = area;
  post.from = kBbs;
  post.serial = serial;
  post.program = "Zindo 2.0";
  // Five hours behind UTC, read back as TZUTC: -0500.
  post.utc_offset_minutes = -300;
  post.body = body;
  post.origin = "Test BBS B";
  FtnPackedMessage message;
  message.from = kBbs;
  message.to = kHub;
  message.time = kWritten;
  message.to_name = to;
  message.from_name = "Alice";
  message.subject = subject;
  message.text = EchomailText(post);
  return message;
}

TEST(Crashmail, TossesOurPacketIntoJamAndMsgAreasThatWeReadBack) {
  // Without the tosser the test fails rather than being skipped.
  ASSERT_EQ(std::system("command -v crashmail >/dev/null 2>&1"), 0)
      << "crashmail is missing: install the package crashmail (apt-get install crashmail)";
  door::testing::TempDir dir;
  const std::string f = dir.path();
  // Made first, because the settings and the command line name them. The packet goes into pkt,
  // which is given as TOSSDIR, not into the INBOUND folder.
  for (const char* sub : {"in", "pkt", "tmp", "outb", "log", "data", "msg"}) {
    std::filesystem::create_directory(f + "/" + sub);
  }
  dir.Write("crashmail.prefs", Prefs(f));

  FtnPacketHeader header;
  header.from = kBbs;
  header.to = kHub;
  header.time = kWritten;
  const Lines post = {"Author: Alice", "Source: Test BBS B", "Oneliner: |14Hello from node B"};
  const std::string packet =
      WriteFtnPacket(header, {Echo("FSX_DAT", 0x6b37b836, "IBBS1LINE", "InterBBS Oneliner", post),
                              Echo("FSX_GEN", 0x6b37b837, "All", "Hello", {"Hi all."})});
  // Gets the name of the file written, needed below to see whether the tosser took it.
  std::string path;
  ASSERT_EQ(WritePacketFile(f + "/pkt", packet, 0x6b37b836, path), "");

  // TZ fixed: crashmail turns the packed date into JAM's seconds by the
  // local time zone.
  const std::string command = "TZ=UTC crashmail SETTINGS '" + f + "/crashmail.prefs' TOSSDIR '" +
                              f + "/pkt' NOSECURITY >'" + f + "/log/out' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.Read("log/out");
  // An exit code of 0 is not enough: a packet still lying there was not tossed, and a header file
  // for BAD would mean a message was turned away.
  EXPECT_FALSE(std::filesystem::exists(path)) << "not tossed:\n" << dir.Read("log/out");
  EXPECT_FALSE(std::filesystem::exists(f + "/msg/bad.jhr")) << dir.Read("log/out");

  JamReading jam;
  ASSERT_EQ(ReadJamBase(f + "/msg/fsx_dat", 0, 100, jam), "");
  EXPECT_TRUE(jam.skipped.empty());
  // ASSERT, since the first message is read next.
  ASSERT_EQ(jam.messages.size(), 1u) << dir.Read("log/out");
  // The PID and the last two body lines come from the program and origin that Echo set. The area
  // is empty though the packet named FSX_DAT: here the base's own path tells the area.
  ExpectMessage(jam.messages[0], {
                                     .number = 1,
                                     .from = "Alice",
                                     .to = "IBBS1LINE",
                                     .subject = "InterBBS Oneliner",
                                     .date_text = "01 Jan 27  13:31:34",
                                     .date = kWritten,
                                     .area = "",
                                     .kludges = {"MSGID: 21:1/101 6b37b836", "PID: Zindo 2.0",
                                                 "CHRS: CP437 2", "TZUTC: -0500", "PATH: 1/100"},
                                     .body = {"Author: Alice", "Source: Test BBS B",
                                              "Oneliner: |14Hello from node B", "--- Zindo 2.0",
                                              " * Origin: Test BBS B (21:1/101)"},
                                     .msgid = "21:1/101 6b37b836",
                                     .origin = kBbs,
                                 });

  MsgFolderReading folder;
  ASSERT_EQ(ReadMsgFolder(f + "/msg/fsx_gen", 0, 100, folder), "");
  EXPECT_TRUE(folder.skipped.empty());
  ASSERT_EQ(folder.messages.size(), 1u);
  // Number 2 although it is the only message: by FTN custom 1.msg in an echomail folder holds the
  // high-water mark.
  ExpectMessage(folder.messages[0],
                {
                    .number = 2,
                    .from = "Alice",
                    .to = "All",
                    .subject = "Hello",
                    .date_text = "01 Jan 27  13:31:34",
                    .date = kWritten,
                    .area = "",
                    .kludges = {"MSGID: 21:1/101 6b37b837", "PID: Zindo 2.0", "CHRS: CP437 2",
                                "TZUTC: -0500", "PATH: 1/100"},
                    .body = {"Hi all.", "--- Zindo 2.0", " * Origin: Test BBS B (21:1/101)"},
                    .msgid = "21:1/101 6b37b837",
                    .origin = kBbs,
                });
}

}  // namespace
}  // namespace door::ftn
