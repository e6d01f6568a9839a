/*
 * Follows a port number to an open line: which name the environment or a drop file gives it, and
 * which bytes then pass through the driver. The tests set DOOR_LINE, DOOR_COMn or a drop file's
 * line first and open afterwards, because the name is resolved at each open. The far end is a
 * pseudo-terminal or the peer of a connected socket, where the test reads what the door sent.
 * Lines given by a drop file outlive the driver, so whoever sets one has to clear it again.
 */
#include "door/platform/port_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "door/platform/charset_line.h"
#include "door/platform/line_name.h"
#include "testing/environment.h"
#include "testing/line_fixtures.h"
#include "testing/line_reading.h"
#include "testing/pty.h"

namespace door::platform {
namespace {

using namespace std::chrono_literals;

using door::testing::CarrierLostWithin;
using door::testing::LineEnvironment;
using door::testing::Open;
using door::testing::Pty;
using door::testing::Receive;
using door::testing::Send;
using door::testing::SocketLineTest;
// The door's line for COM1, a pseudo-terminal that DOOR_COM1 names.
using PortLineTest = door::testing::PtyLineTest;

TEST(PortDevice, NamesTheLineForEachPortNumberAndBaseAddress) {
  LineEnvironment env;
  struct Case {
    int port;
    const char* device;
  };
  // Only an exact match names a port: 5 and -1 lie just outside 1 to 4, and 0x3F9 is one past
  // COM1's base address, so they give an empty name.
  const Case defaults[] = {
      {1, "/dev/ttyS0"},
      {2, "/dev/ttyS1"},
      {3, "/dev/ttyS2"},
      {4, "/dev/ttyS3"},
      {0x3F8, "/dev/ttyS0"},
      {0x2F8, "/dev/ttyS1"},
      {0x3E8, "/dev/ttyS2"},
      {0x2E8, "/dev/ttyS3"},
      {0, ""},
      {5, ""},
      {-1, ""},
      {0x3F9, ""},
      {0x2F0, ""},
      {65535, ""},
  };
  for (const Case& c : defaults) EXPECT_EQ(PortDevice(c.port), c.device) << "port " << c.port;

  env.Set("DOOR_COM2", "/dev/ttyUSB0");
  env.Set("DOOR_COM4", "fd:7");
  env.Set("DOOR_COM3", "");  // empty is unset
  EXPECT_EQ(PortDevice(2), "/dev/ttyUSB0");
  // 0x2F8 is the second base address, so it becomes COM2 and reads the same variable as port 2.
  EXPECT_EQ(PortDevice(0x2F8), "/dev/ttyUSB0");
  EXPECT_EQ(PortDevice(4), "fd:7");
  EXPECT_EQ(PortDevice(0x2E8), "fd:7");
  EXPECT_EQ(PortDevice(3), "/dev/ttyS2");
  EXPECT_EQ(PortDevice(1), "/dev/ttyS0");

  env.Set("DOOR_LINE", "");  // empty is unset
  EXPECT_EQ(PortDevice(0), "");
  // DOOR_LINE is looked at before the port number, so even 5 and -1, which name nothing by
  // themselves, get it.
  env.Set("DOOR_LINE", "stdio");
  for (int port : {0, 1, 2, 0x3F8, 5, -1}) EXPECT_EQ(PortDevice(port), "stdio") << port;
}

// An empty name is no error: the open succeeds with no descriptor to wait on, sends are accepted,
// and the carrier counts as present.
TEST_F(PortLineTest, PortThatNamesNoLineOpensNothing) {
  for (int port : {0, 5, -1, 0x3F9}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(platform::Open(*driver, port), "");
    EXPECT_EQ(driver->WaitFd(), -1);
    driver->SetCarrierMode(1);
    EXPECT_TRUE(driver->SendByte('x'));
    driver->Flush();
    EXPECT_FALSE(driver->CarrierLost());
    EXPECT_FALSE(driver->DataWaiting());
    EXPECT_EQ(driver->ModemStatus(), 0);
    driver->SetDtr(0);
    driver->ClosePort();
  }
  EXPECT_TRUE(pty.Quiet(30ms));  // COM1 heard nothing
}

TEST_F(PortLineTest, BaseAddressOpensItsComPort) {
  // A path that cannot be opened, so the open succeeds only if 0x2F8 is taken for COM2.
  env.Set("DOOR_COM1", "/nonexistent-zindo-dir/com1");
  env.Set("DOOR_COM2", pty.path());
  ASSERT_EQ(platform::Open(*driver, 0x2F8), "");
  EXPECT_EQ(Send(*driver, "2"), 0);
  driver->Flush();
  EXPECT_EQ(pty.Read(1), "2");
}

TEST_F(PortLineTest, DoorLineServesPortZeroAndOverridesTheComPorts) {
  // Ports 1 and 0x3F8 would fail on this path if DOOR_COM1 were still consulted.
  env.Set("DOOR_COM1", "/nonexistent-zindo-dir/com1");
  env.Set("DOOR_LINE", pty.path());
  for (int port : {0, 1, 0x3F8}) {
    SCOPED_TRACE(port);
    ASSERT_EQ(platform::Open(*driver, port, 38400), "");
    EXPECT_EQ(Send(*driver, "L"), 0);
    driver->Flush();
    EXPECT_EQ(pty.Read(1), "L");
    driver->ClosePort();
  }
}

TEST_F(SocketLineTest, DescriptorNumberMustBeAnOpenDescriptor) {
  // Duplicated and closed at once, this leaves a number that is well formed but no longer open.
  const int spare = dup(fds[0]);
  ASSERT_GE(spare, 0);
  close(spare);
  // Malformed text and numbers too big for an int (2147483648 is one past the largest 32-bit
  // value) must fail with the same message as a closed descriptor, with the line's name as written
  // in front.
  const std::string lines[] = {
      "fd:",
      "fd:x",
      "fd:-1",
      "fd:+3",
      "fd: 3",
      "fd:3 ",
      "fd:3x",
      "fd:0x3",
      "fd:2147483648",
      "fd:99999999999999999999",
      "fd:" + std::to_string(spare),
  };
  for (const std::string& line : lines) {
    env.Set("DOOR_LINE", line);
    EXPECT_EQ(Open(*driver, 1), line + ": Bad file descriptor");
    // LineOfPort keeps a line only once its open has succeeded, so a failed open leaves nothing to
    // wait on.
    EXPECT_EQ(driver->WaitFd(), -1);
  }
}

TEST_F(SocketLineTest, TelnetOnTheLineNegotiatesAndDoublesByte255) {
  env.Set("DOOR_LINE", "telnet:fd:" + std::to_string(fds[0]));
  ASSERT_EQ(Open(*driver, 1), "");
  // Sent at the open, before the door writes anything: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD
  // and IAC DO NAWS, three bytes each.
  EXPECT_EQ(PeerRead(9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f");
  const std::string client = "\xff\xfd\x01\xff\xfb\x18nawsP\xff\xff\r\n";
  ASSERT_EQ(write(fds[1], client.data(), client.size()), static_cast<ssize_t>(client.size()));
  // The two commands (six bytes) are taken out and the doubled 0xFF arrives as one: five letters,
  // one 0xFF and the CR make seven.
  EXPECT_EQ(Receive(*driver, 7), "nawsP\xff\r");
  driver->Flush();
  // The refusal is the next thing out, so the client's DO ECHO, which only agrees to the door's
  // offer, drew no answer.
  EXPECT_EQ(PeerRead(3), "\xff\xfe\x18");  // DONT TERMINAL-TYPE
  EXPECT_EQ(Send(*driver, "\xff"), 0);
  driver->Flush();
  EXPECT_EQ(PeerRead(2), "\xff\xff");
}

class Door32LineTest : public SocketLineTest {
 protected:
  void SetUp() override {
    SocketLineTest::SetUp();
    // Names the drop file's line outright, so a test that sets none meets the missing-file error
    // instead of a COM default.
    env.Set("DOOR_LINE", "door32");
  }
  void TearDown() override {
    // Left set, this line would turn the port names of later tests into "door32".
    SetDoor32Line(std::nullopt);
    SocketLineTest::TearDown();
  }
};

TEST_F(Door32LineTest, CommTypeTwoIsTheInheritedSocketWithTelnet) {
  SetDoor32Line(Door32Line{2, fds[0]});
  ASSERT_EQ(Open(*driver, 0), "");
  EXPECT_EQ(PeerRead(9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f");
  // The length is explicit because the NUL is data: telnet sends a lone CR as CR NUL, of which the
  // door reads the CR.
  ASSERT_EQ(write(fds[1], "y\r\0", 3), 3);
  EXPECT_EQ(Receive(*driver, 2), "y\r");
  ClosePeer();
  EXPECT_TRUE(CarrierLostWithin(*driver, 2000ms));
}

TEST_F(Door32LineTest, WithoutDoor32SysNothingOpens) {
  // DOOR_LINE asks for a line that no drop file gave; PortLine turns that into a bad line, whose
  // problem text becomes the failure.
  EXPECT_EQ(Open(*driver, 1), "door32: no DOOR32.SYS was read");
  EXPECT_EQ(driver->WaitFd(), -1);
}

TEST_F(Door32LineTest, DescriptorThatIsNoSocketIsAFailedOpen) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // A stream socket that was never connected: the right type, but with no peer.
  const int listening = socket(AF_INET, SOCK_STREAM, 0);
  // Connected, with a peer, but not a byte stream: a UDP socket the BBS
  // connected, and a local datagram and packet pair.
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int udp_peer = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(bind(udp_peer, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback), 0);
  socklen_t loopback_length = sizeof loopback;
  // The bind asked for port 0, so the kernel chose one; it is read back here to give the connect
  // below a real address.
  ASSERT_EQ(getsockname(udp_peer, reinterpret_cast<sockaddr*>(&loopback), &loopback_length), 0);
  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(connect(udp, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback), 0);
  int datagrams[2];
  int packets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagrams), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, packets), 0);
  const int spare = dup(fds[0]);  // a number that is open nowhere, once closed
  close(spare);
  struct Case {
    int handle;
    std::string failure;
  };
  const Case cases[] = {
      {pipe_fds[0],
       "door32 socket " + std::to_string(pipe_fds[0]) + ": Socket operation on non-socket"},
      {listening,
       "door32 socket " + std::to_string(listening) + ": Transport endpoint is not connected"},
      {spare, "door32 socket " + std::to_string(spare) + ": Bad file descriptor"},
      {-5, "door32 socket -5: Bad file descriptor"},
      {udp, "door32 socket " + std::to_string(udp) + ": not a stream socket (datagrams)"},
      {datagrams[0],
       "door32 socket " + std::to_string(datagrams[0]) + ": not a stream socket (datagrams)"},
      {packets[0],
       "door32 socket " + std::to_string(packets[0]) + ": not a stream socket (sequenced packets)"},
  };
  for (const Case& c : cases) {
    SetDoor32Line(Door32Line{2, c.handle});
    EXPECT_EQ(Open(*driver, 1), c.failure);
    EXPECT_EQ(driver->WaitFd(), -1);
  }
  // Only a socket is refused: as telnet:fd:N the same pipe is a line.
  env.Set("DOOR_LINE", "telnet:fd:" + std::to_string(pipe_fds[0]));
  EXPECT_EQ(Open(*driver, 1), "");
  // The driver lets go of the line before the pipe's descriptors are closed.
  driver->ClosePort();
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  close(listening);
  for (int fd : {udp, udp_peer, datagrams[0], datagrams[1], packets[0], packets[1]}) close(fd);
}

TEST_F(Door32LineTest, CommTypesZeroAndOne) {
  // Type 0 is a local session: the open succeeds without a descriptor, as it does for port 0.
  SetDoor32Line(Door32Line{0, 0});
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(driver->WaitFd(), -1);
  EXPECT_TRUE(driver->SendByte('x'));
  EXPECT_FALSE(driver->CarrierLost());

  Pty pty;
  ASSERT_TRUE(pty.ok());
  env.Set("DOOR_COM1", pty.path());
  SetDoor32Line(Door32Line{1, 0});
  // Opened as port 0, yet there is a descriptor to wait on: the drop file's type decides, not the
  // port number.
  ASSERT_EQ(Open(*driver, 0), "");
  EXPECT_GE(driver->WaitFd(), 0);
  EXPECT_EQ(Send(*driver, "\xff"), 0);  // a serial line: no telnet
  driver->Flush();
  driver->ClosePort();

  // DOOR_COM1 still names a working terminal, so this also shows that an unknown type does not
  // fall back to the COM port.
  SetDoor32Line(Door32Line{7, 0});
  EXPECT_EQ(Open(*driver, 1), "door32: comm type 7 is none of 0 (local), 1 (serial), 2 (telnet)");
}

TEST(PortDevice, ADoor32SysReadNamesTheLineUnlessDoorLineDoes) {
  LineEnvironment env;
  // PortDevice only names the line and opens nothing, so descriptor 8 need not exist.
  SetDoor32Line(Door32Line{2, 8});
  EXPECT_EQ(PortDevice(0), "door32");
  EXPECT_EQ(PortDevice(1), "door32");
  env.Set("DOOR_LINE", "stdio");
  EXPECT_EQ(PortDevice(1), "stdio");
  // With the drop file's line and DOOR_LINE both gone, the port number counts again.
  SetDoor32Line(std::nullopt);
  env.Set("DOOR_LINE", "");
  EXPECT_EQ(PortDevice(1), "/dev/ttyS0");
}

// The line a BBSDEV.DRP gave, with no DOOR_LINE set.
class BbsdevLineTest : public SocketLineTest {
 protected:
  void SetUp() override {
    SocketLineTest::SetUp();
    // DOOR_LINE wins over the BBSDEV.DRP line, so a value left in it would hide the line under
    // test.
    unsetenv("DOOR_LINE");
  }
  void TearDown() override {
    // Both settings outlive the driver; a later test would otherwise inherit this line or the
    // UTF-8 layer.
    SetBbsdevLine(std::nullopt);
    SetUtf8Caller(false);
    SocketLineTest::TearDown();
  }
  door::testing::EnvironmentGuard charset{"DOOR_CHARSET", nullptr};
};

TEST_F(BbsdevLineTest, TheGivenLineIsEveryPortsAndDoorLineStillWins) {
  // Descriptor 200 is expected not to be open here; the failure, carrying this label, shows that
  // the open reached the given line.
  SetBbsdevLine(TelnetSocketLine("BBSDEV.DRP socket 200", 200));
  EXPECT_EQ(PortDevice(0), "bbsdev");
  EXPECT_EQ(PortDevice(1), "bbsdev");
  EXPECT_EQ(Open(*driver, 1), "BBSDEV.DRP socket 200: Bad file descriptor");
  // The sysop's DOOR_LINE names the line instead.
  env.Set("DOOR_LINE", "fd:" + std::to_string(fds[0]));
  EXPECT_EQ(PortDevice(1), "fd:" + std::to_string(fds[0]));
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(Send(*driver, "\xff"), 0);
  driver->Flush();
  EXPECT_EQ(PeerRead(1), "\xff");  // no telnet: fd:N asks for none
}

TEST_F(BbsdevLineTest, ASocketSpeaksTelnetAndABadLineIsItsProblem) {
  SetBbsdevLine(TelnetSocketLine("BBSDEV.DRP socket " + std::to_string(fds[0]), fds[0]));
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(PeerRead(9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f");
  driver->ClosePort();
  LineName bad;
  bad.kind = LineName::Kind::kBad;
  bad.problem = "BBSDEV.DRP: communications type \"uart\" is none of local, stdio, socket, serial";
  // A bad line is handed through PortLine unchanged, so the open reports its problem word for
  // word.
  SetBbsdevLine(bad);
  EXPECT_EQ(Open(*driver, 1), bad.problem);
  EXPECT_EQ(driver->WaitFd(), -1);
}

TEST_F(BbsdevLineTest, AUtf8CallerGetsTheUtf8LayerWhenTheLineOpens) {
  // A plain descriptor without telnet, so the bytes compared below are changed by the character
  // set alone.
  SetBbsdevLine(ParseLineName("fd:" + std::to_string(fds[0])));
  // Asked for after the driver was made, before the line opens.
  SetUtf8Caller(true);
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(Send(*driver, "\xc9\xcd"), 0);
  driver->Flush();
  // 0xC9 and 0xCD are double-line box characters in code page 437, U+2554 and U+2550, which take
  // three bytes each in UTF-8.
  EXPECT_EQ(PeerRead(6), "\xe2\x95\x94\xe2\x95\x90");
  ASSERT_EQ(write(fds[1], "\xc3\xa9", 2), 2);
  EXPECT_EQ(Receive(*driver, 1), "\x82");  // e acute in code page 437
  driver->ClosePort();
  // Opened again for a caller whose terminal takes code page 437.
  SetUtf8Caller(false);
  // The layers are chosen anew at each open, so the same driver now sends 0xC9 as it is.
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(Send(*driver, "\xc9"), 0);
  driver->Flush();
  EXPECT_EQ(PeerRead(1), "\xc9");
}

}  // namespace
}  // namespace door::platform
