/*
 * Checks a caller's line end to end over real ptys, sockets, pipes and temporary files. Each test
 * names the line in DOOR_COM1 or DOOR_LINE or takes a fixture's socket, opens a CallerLine on it
 * and looks at the failure text, the bytes carried, or how a lost caller shows. The tests that
 * close the line then check its two duties: an inherited descriptor stays open with its flags as
 * found, and a connection the door made itself ends. Descriptors 0 and 1 and the environment
 * belong to the whole process, so scoped objects hold each change.
 */
#include "door/platform/line_device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "door/platform/port_line.h"
#include "testing/line_fixtures.h"
#include "testing/line_reading.h"
#include "testing/pty.h"

namespace door::platform {
namespace {

using namespace std::chrono_literals;

using door::testing::AllByteValues;
using door::testing::CarrierLostWithin;
using door::testing::LineEnvironment;
using door::testing::Open;
using door::testing::Pty;
using door::testing::ReadFrom;
using door::testing::Receive;
using door::testing::SameSettings;
using door::testing::Send;
using door::testing::SocketLineTest;
// The device the door opens for COM1, named by DOOR_COM1.
using LineDeviceTest = door::testing::PtyLineTest;

// A port that never opened is not a lost caller: carrier loss stays false and SendByte still
// answers true, unlike the send after a hang-up in the TCP test below.
TEST_F(LineDeviceTest, MissingDeviceIsNamedWithTheReason) {
  const std::string path = "/nonexistent-zindo-dir/ttyS9";
  env.Set("DOOR_COM1", path);
  EXPECT_EQ(Open(), path + ": No such file or directory");
  EXPECT_EQ(driver->WaitFd(), -1);
  EXPECT_FALSE(driver->CarrierLost());
  EXPECT_TRUE(driver->SendByte('x'));
}

// The open itself succeeds here; tcgetattr then fails with ENOTTY. By that time OpenTty has stored
// the descriptor with own_fd set, so the CloseLineDevice that follows a failure closes it.
TEST_F(LineDeviceTest, AFileIsNotATerminal) {
  char path[] = "/tmp/zindo-line-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  env.Set("DOOR_COM1", path);
  EXPECT_EQ(Open(), std::string(path) + ": not a terminal");
  EXPECT_EQ(driver->WaitFd(), -1);
  unlink(path);
}

TEST_F(SocketLineTest, ClosePortLeavesTheDescriptorOpenAsFound) {
  const int flags = fcntl(fds[0], F_GETFL);
  // The socket has to start out blocking, or the two flag checks below would pass without the door
  // changing or restoring anything.
  ASSERT_EQ(flags & O_NONBLOCK, 0);
  ASSERT_EQ(Open(*driver, 1), "");
  // O_NONBLOCK belongs to the open file, not to the descriptor number, so every process sharing
  // the socket sees it. That is why the close must put it back.
  EXPECT_NE(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(Send(*driver, "a"), 0);
  driver->ClosePort();
  EXPECT_EQ(PeerRead(1), "a");
  EXPECT_EQ(fcntl(fds[0], F_GETFL), flags);
  // Still the BBS's connection: it carries on after the door.
  ASSERT_EQ(write(fds[0], "b", 1), 1);
  EXPECT_EQ(PeerRead(1), "b");
}

TEST(TcpLine, CallerHangingUpIsCarrierLoss) {
  LineEnvironment env;
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int caller = socket(AF_INET, SOCK_STREAM, 0);
  // The kernel completes the connection from the listen backlog, so connecting before accept does
  // not block this single thread.
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int line = accept(listener, nullptr, nullptr);
  ASSERT_GE(line, 0);
  close(listener);

  env.Set("DOOR_LINE", "fd:" + std::to_string(line));
  std::unique_ptr<CallerLine> driver = MakeCallerLine();
  ASSERT_EQ(Open(*driver, 1), "");
  ASSERT_EQ(write(caller, "y\r", 2), 2);
  EXPECT_EQ(Receive(*driver, 2), "y\r");
  EXPECT_FALSE(driver->CarrierLost());
  // A closed TCP connection says only "no more input", never POLLHUP.
  close(caller);
  EXPECT_TRUE(CarrierLostWithin(*driver, 2000ms));
  driver->ClosePort();
  // An "fd:" line is borrowed, so ClosePort left it open and the test closes it.
  close(line);
}

// A listener on 127.0.0.1 at a port the kernel picks, as a package's
// connect-back server is.
class Listener {
 public:
  // Port 0 lets the kernel choose, and getsockname reads the choice back. A step that fails leaves
  // port_ at 0.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    if (listen(fd_, 1) != 0) return;
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }
  std::string Line() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  // The door's connection, once it has come.
  int Accept() {
    pollfd pfd{fd_, POLLIN, 0};
    // The wait is bounded, so a door that never connects gives -1 after two seconds and not a hung
    // test.
    if (poll(&pfd, 1, 2000) <= 0) return -1;
    return accept(fd_, nullptr, nullptr);
  }
  void Close() {
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(TcpLine, ConnectsBackAndCarriesEveryByteUntilTheServerHangsUp) {
  LineEnvironment env;
  Listener server;
  ASSERT_NE(server.port(), 0);
  env.Set("DOOR_LINE", server.Line());
  std::unique_ptr<CallerLine> driver = MakeCallerLine();
  ASSERT_EQ(Open(*driver, 0), "");
  const int peer = server.Accept();
  ASSERT_GE(peer, 0);
  driver->SetCarrierMode(1);
  const std::string bytes = AllByteValues();
  EXPECT_EQ(Send(*driver, bytes), 0);
  driver->Flush();
  EXPECT_EQ(ReadFrom(peer, bytes.size()), bytes);
  // One byte of each value, 0 to 255: a line that treated any as control or text would fail the
  // comparison.
  ASSERT_EQ(write(peer, bytes.data(), bytes.size()), 256);
  EXPECT_EQ(Receive(*driver, bytes.size()), bytes);
  EXPECT_FALSE(driver->CarrierLost());
  EXPECT_GE(driver->WaitFd(), 0);
  close(peer);
  EXPECT_TRUE(CarrierLostWithin(*driver, 2000ms));
  EXPECT_FALSE(driver->SendByte('x'));
  driver->ClosePort();
  EXPECT_EQ(driver->WaitFd(), -1);
}

TEST(TcpLine, ResetIsCarrierLossAndClosingEndsTheConnection) {
  LineEnvironment env;
  Listener server;
  env.Set("DOOR_LINE", server.Line());
  std::unique_ptr<CallerLine> driver = MakeCallerLine();
  ASSERT_EQ(Open(*driver, 1), "");
  int peer = server.Accept();
  ASSERT_GE(peer, 0);
  // Closing with unread bytes resets the connection.
  EXPECT_EQ(Send(*driver, "never read"), 0);
  driver->Flush();
  // The bytes need time to reach the peer's receive buffer. If it were empty at the close, the
  // connection would end in the ordinary way and no reset would be tested.
  std::this_thread::sleep_for(5ms);
  close(peer);
  EXPECT_TRUE(CarrierLostWithin(*driver, 2000ms));
  driver->ClosePort();

  // The door's own connection ends with the door's line: the server reads
  // what was sent, then the end.
  ASSERT_EQ(Open(*driver, 1), "");
  peer = server.Accept();
  ASSERT_GE(peer, 0);
  EXPECT_EQ(Send(*driver, "bye"), 0);
  // There is no Flush before this, so the three bytes must outlive the close on their own.
  driver->ClosePort();
  EXPECT_EQ(ReadFrom(peer, 100), "bye");
  close(peer);
}

TEST(TcpLine, RefusedOrUnknownServerIsAFailedOpen) {
  LineEnvironment env;
  std::string line;
  {
    // The listener lives just long enough to learn a port; once it is destroyed nobody listens
    // there and the connect is refused.
    Listener gone;
    line = gone.Line();
  }
  env.Set("DOOR_LINE", line);
  std::unique_ptr<CallerLine> driver = MakeCallerLine();
  EXPECT_EQ(Open(*driver, 1), line + ": Connection refused");
  EXPECT_EQ(driver->WaitFd(), -1);
  // The same driver follows the new name, so the variable is read at each Open.
  env.Set("DOOR_LINE", "tcp:no-such-host.invalid:23");
  // A match at position 0 means "starts with". The rest is the resolver's own wording, which
  // differs between systems.
  EXPECT_EQ(Open(*driver, 1).rfind("tcp:no-such-host.invalid:23: ", 0), 0u);
  env.Set("DOOR_LINE", "tcp:127.0.0.1:0");
  // Connect reports only lookup and errno texts, so this wording shows that the name was turned
  // down before any connection was tried.
  EXPECT_EQ(Open(*driver, 1), "tcp:127.0.0.1:0: not tcp:HOST:PORT (port 1-65535)");
}

// Puts the given descriptors on standard input and output while it lives.
// Nothing may print meanwhile, since standard output is the caller's line:
// tests keep their results and check them once the scope has ended.
class StdioSwap {
 public:
  StdioSwap(int in, int out) {
    // Output still buffered would otherwise be written to the caller's line after the swap.
    std::fflush(stdout);
    saved_in_ = dup(0);
    saved_out_ = dup(1);
    dup2(in, 0);
    dup2(out, 1);
  }
  ~StdioSwap() {
    dup2(saved_in_, 0);
    dup2(saved_out_, 1);
    close(saved_in_);
    close(saved_out_);
  }
  // A copy would restore and close the saved descriptors a second time.
  StdioSwap(const StdioSwap&) = delete;
  StdioSwap& operator=(const StdioSwap&) = delete;

 private:
  int saved_in_ = -1;
  int saved_out_ = -1;
};

TEST(StdioLine, CallerOnStandardInputAndOutput) {
  LineEnvironment env;
  env.Set("DOOR_LINE", "stdio");
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int in_flags = fcntl(0, F_GETFL);
  const int out_flags = fcntl(1, F_GETFL);
  const int socket_flags = fcntl(pair[0], F_GETFL);

  std::string opened, got_out, got_in;
  // The starting values are ones the checks reject, so a step that never ran fails. WaitFd can
  // really answer -1, hence -2.
  int wait_fd = -2, refused = -1, flags_after = -1;
  ssize_t typed = -1;
  bool in_still_open = false, out_still_open = false, lost_after_close = true;
  {
    // Descriptors 0 and 1 now share one open file and its flags. OpenDescriptors reads both flag
    // words before setting either, so both hold the flags as found.
    StdioSwap swap(pair[0], pair[0]);
    std::unique_ptr<CallerLine> driver = MakeCallerLine();
    opened = Open(*driver, 0);
    wait_fd = driver->WaitFd();
    refused = Send(*driver, "out");
    driver->Flush();
    char buffer[3] = {};
    pollfd pfd{pair[1], POLLIN, 0};
    if (poll(&pfd, 1, 2000) == 1) {
      const ssize_t n = read(pair[1], buffer, sizeof buffer);
      if (n > 0) got_out.assign(buffer, static_cast<size_t>(n));
    }
    typed = write(pair[1], "in", 2);
    got_in = Receive(*driver, 2);
    driver->ClosePort();
    in_still_open = fcntl(0, F_GETFD) >= 0;
    out_still_open = fcntl(1, F_GETFD) >= 0;
    flags_after = fcntl(0, F_GETFL);
    // The far end goes only after ClosePort: a driver still watching descriptor 0 would report a
    // loss.
    close(pair[1]);
    lost_after_close = driver->CarrierLost();
  }
  close(pair[0]);

  EXPECT_EQ(opened, "");
  EXPECT_EQ(wait_fd, 0);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(got_out, "out");
  EXPECT_EQ(typed, 2);
  EXPECT_EQ(got_in, "in");
  EXPECT_TRUE(in_still_open);
  EXPECT_TRUE(out_still_open);
  EXPECT_EQ(flags_after, socket_flags);  // the BBS's descriptor as found
  EXPECT_FALSE(lost_after_close);        // closed: no port, no carrier loss
  EXPECT_EQ(fcntl(0, F_GETFL), in_flags);
  EXPECT_EQ(fcntl(1, F_GETFL), out_flags);
}

TEST(StdioLine, PseudoTerminalIsSetRawAndHandedBack) {
  LineEnvironment env;
  env.Set("DOOR_LINE", "stdio");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios found = pty.Settings();
  const int line = open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(line, 0);

  std::string opened, got;
  bool raw = false, waiting = true, lost_while_quiet = true, lost = false;
  {
    StdioSwap swap(line, line);
    std::unique_ptr<CallerLine> driver = MakeCallerLine();
    opened = Open(*driver, 0, 57600);
    const termios set = pty.Settings();
    raw = (set.c_lflag & ICANON) == 0 && cfgetospeed(&set) == B57600;
    // Someone sharing the descriptor turns O_NONBLOCK off: a read with
    // nothing there then gives 0, which must not count as a hang-up.
    (void)fcntl(0, F_SETFL, fcntl(0, F_GETFL) & ~O_NONBLOCK);
    waiting = driver->DataWaiting();
    lost_while_quiet = CarrierLostWithin(*driver, 20ms);
    pty.Write("x");
    got = Receive(*driver, 1);
    driver->ClosePort();
  }
  // Taken between the two rounds, because the second closes the master through which the settings
  // are read.
  const termios back = pty.Settings();
  {
    StdioSwap swap(line, line);
    std::unique_ptr<CallerLine> driver = MakeCallerLine();
    (void)Open(*driver, 0);
    pty.CloseMaster();
    lost = CarrierLostWithin(*driver, 2000ms);
    driver->ClosePort();
  }
  close(line);

  EXPECT_EQ(opened, "");
  EXPECT_TRUE(raw);
  EXPECT_FALSE(waiting);
  EXPECT_FALSE(lost_while_quiet);
  EXPECT_EQ(got, "x");
  termios expected = found;
  // HUPCL alone stays cleared: with it set, the last close of a real serial line drops the modem
  // lines and hangs up the caller.
  expected.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  EXPECT_TRUE(SameSettings(back, expected));
  EXPECT_TRUE(lost);
}

TEST(StdioLine, PipesEndWithTheirInputOrTheirReader) {
  LineEnvironment env;
  env.Set("DOOR_LINE", "stdio");
  for (bool input_ends : {true, false}) {
    SCOPED_TRACE(input_ends ? "end of input" : "reader of output gone");
    int to_door[2], from_door[2];
    ASSERT_EQ(pipe(to_door), 0);
    ASSERT_EQ(pipe(from_door), 0);
    ASSERT_EQ(write(to_door[1], "abc", 3), 3);
    std::string opened, got;
    bool lost_early = true, lost = false;
    {
      StdioSwap swap(to_door[0], from_door[1]);
      std::unique_ptr<CallerLine> driver = MakeCallerLine();
      opened = Open(*driver, 1);
      // Both far ends are open and "abc" is unread, so nothing may count as a loss yet.
      lost_early = CarrierLostWithin(*driver, 20ms);
      if (input_ends) {
        close(to_door[1]);
        // Marks the end as closed, so the sweep below closes each descriptor once.
        to_door[1] = -1;
        got = Receive(*driver, 3);
      } else {
        // Nothing is sent in this round, so the loss has to be noticed from the output pipe's
        // state, not from a failed write, and with "abc" still unread.
        close(from_door[0]);
        from_door[0] = -1;
      }
      lost = CarrierLostWithin(*driver, 2000ms);
      driver->ClosePort();
    }
    for (int fd : {to_door[0], to_door[1], from_door[0], from_door[1]}) {
      if (fd >= 0) close(fd);
    }
    EXPECT_EQ(opened, "");
    EXPECT_FALSE(lost_early);
    if (input_ends) {
      EXPECT_EQ(got, "abc");  // read to its end first
    }
    EXPECT_TRUE(lost);
  }
}

}  // namespace
}  // namespace door::platform
