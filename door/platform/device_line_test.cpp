#include "door/platform/device_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "door/platform/line_name.h"
#include "door/platform/port_line.h"
#include "testing/line_fixtures.h"
#include "testing/line_reading.h"
#include "testing/pty.h"
#include "testing/signals.h"

namespace door::platform {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

using door::testing::AllByteValues;
using door::testing::CarrierLostWithin;
using door::testing::LineEnvironment;
using door::testing::Open;
using door::testing::Pattern;
using door::testing::Pty;
using door::testing::Receive;
using door::testing::SameSettings;
using door::testing::Send;
using door::testing::SocketLineTest;
// The device line as the door opens it on COM1, a pseudo-terminal.
using DeviceLineTest = door::testing::PtyLineTest;

TEST_F(DeviceLineTest, OpensRawAtTheRequestedSpeedWithoutFlowControlOnAPseudoTerminal) {
  struct Case {
    int32_t speed;
    speed_t code;
    int flow;
  };
  const Case cases[] = {
      {300, B300, 0},     {1200, B1200, 1},   {2400, B2400, 2},   {9600, B9600, 3},
      {19200, B19200, 0}, {38400, B38400, 3}, {57600, B57600, 1}, {115200, B115200, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " flow " + std::to_string(c.flow));
    ASSERT_EQ(Open(c.speed, c.flow), "");
    const termios t = pty.Settings();
    EXPECT_EQ(cfgetospeed(&t), c.code);
    EXPECT_EQ(cfgetispeed(&t), c.code);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | IXANY), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    // A pseudo-terminal has no modem lines, so DCD is not waited for.
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    // Flow control is for serial ports: whatever was asked, a
    // pseudo-terminal gets none.
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
    driver->ClosePort();
  }
}

TEST_F(DeviceLineTest, APseudoTerminalCarriesWholeBytesWhateverFramingIsAsked) {
  // Every field asked for is read back; a pseudo-terminal is not asked for
  // a framing it cannot keep.
  for (int parity : {0, 1, 2}) {
    SCOPED_TRACE("parity " + std::to_string(parity));
    ASSERT_EQ(Open(38400, 0, 7, parity), "");
    const termios t = pty.Settings();
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    driver->ClosePort();
  }
}

TEST_F(DeviceLineTest, SpeedZeroKeepsThePresentSpeed) {
  termios before = pty.Settings();
  cfsetispeed(&before, B4800);
  cfsetospeed(&before, B4800);
  pty.Apply(before);
  ASSERT_EQ(Open(0), "");
  const termios t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), B4800);
  EXPECT_EQ(t.c_lflag & ICANON, 0u);  // raw all the same
}

TEST_F(DeviceLineTest, AnUnknownSpeedIsRefusedAndTheLineLeftAsFound) {
  const termios before = pty.Settings();
  for (int32_t speed : {14400, 110, -300, 2147483647}) {
    EXPECT_EQ(Open(speed), pty.path() + ": speed " + std::to_string(speed) + " is not supported");
    EXPECT_TRUE(SameSettings(pty.Settings(), before)) << speed;
    EXPECT_EQ(driver->WaitFd(), -1);
    EXPECT_FALSE(driver->CarrierLost());
  }
}

TEST_F(DeviceLineTest, GathersOutputUntilFlush) {
  ASSERT_EQ(Open(), "");
  driver->SetCarrierMode(1);
  EXPECT_EQ(Send(*driver, "ABC"), 0);
  EXPECT_TRUE(pty.Quiet(30ms));
  driver->Flush();
  EXPECT_EQ(pty.Read(3), "ABC");
  driver->Flush();  // nothing left: nothing more sent
  EXPECT_TRUE(pty.Quiet(30ms));
}

TEST_F(DeviceLineTest, WritesAFullBlockWithoutWaitingForFlush) {
  ASSERT_EQ(Open(), "");
  const std::string block = Pattern(4096);
  EXPECT_EQ(Send(*driver, block.substr(0, 4095)), 0);
  EXPECT_TRUE(pty.Quiet(30ms));
  EXPECT_EQ(Send(*driver, block.substr(4095)), 0);
  EXPECT_EQ(pty.Read(4096), block);
  EXPECT_EQ(Send(*driver, "z"), 0);
  EXPECT_TRUE(pty.Quiet(30ms));
}

TEST_F(DeviceLineTest, SendsEveryByteValueUnchanged) {
  ASSERT_EQ(Open(), "");
  driver->SetCarrierMode(1);
  const std::string bytes = AllByteValues() + AllByteValues();
  EXPECT_EQ(Send(*driver, bytes), 0);
  driver->Flush();
  EXPECT_EQ(pty.Read(bytes.size()), bytes);
}

TEST_F(DeviceLineTest, ReceivesEveryByteValueInOrder) {
  ASSERT_EQ(Open(), "");
  EXPECT_FALSE(driver->DataWaiting());
  // NUL, Ctrl-C, CR, XOFF, DEL and 0xFF included: none is a signal, a line
  // end or flow control on a line without XON/XOFF.
  const std::string bytes = AllByteValues();
  pty.Write(bytes);
  EXPECT_EQ(Receive(*driver, bytes.size()), bytes);
  EXPECT_FALSE(driver->DataWaiting());
  EXPECT_FALSE(driver->CarrierLost());
}

TEST_F(DeviceLineTest, ReceivesMoreThanOneBufferfulInOrder) {
  ASSERT_EQ(Open(), "");
  const std::string bytes = Pattern(20000);
  std::thread caller([&] { pty.Write(bytes); });
  const std::string got = Receive(*driver, bytes.size());
  caller.join();
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);
}

TEST_F(DeviceLineTest, WaitFdWakesWhenTheCallerTypes) {
  ASSERT_EQ(Open(), "");
  const int fd = driver->WaitFd();
  ASSERT_GE(fd, 0);
  pollfd pfd{fd, POLLIN, 0};
  EXPECT_EQ(poll(&pfd, 1, 0), 0);
  pty.Write("k");
  pfd.revents = 0;
  EXPECT_EQ(poll(&pfd, 1, 2000), 1);
  EXPECT_EQ(Receive(*driver, 1), "k");
}

TEST_F(DeviceLineTest, QuietLineKeepsItsCarrier) {
  ASSERT_EQ(Open(), "");
  // Nothing to read is EAGAIN, never a hang-up.
  const Steady::time_point end = Steady::now() + 30ms;
  while (Steady::now() < end) {
    ASSERT_FALSE(driver->DataWaiting());
    ASSERT_FALSE(driver->CarrierLost());
  }
  EXPECT_EQ(driver->ModemStatus(), 0x80);
}

TEST_F(DeviceLineTest, CallerHangingUpIsCarrierLoss) {
  ASSERT_EQ(Open(), "");
  EXPECT_FALSE(driver->CarrierLost());
  EXPECT_EQ(driver->ModemStatus(), 0x80);
  pty.CloseMaster();
  EXPECT_TRUE(CarrierLostWithin(*driver, 2000ms));
  EXPECT_EQ(driver->ModemStatus(), 0);
  EXPECT_FALSE(driver->DataWaiting());

  driver->SetCarrierMode(1);
  EXPECT_FALSE(driver->SendByte('x'));
  // Carrier mode 0 sends regardless, and a line with nobody on it must not
  // hold the door.
  driver->SetCarrierMode(0);
  const Steady::time_point start = Steady::now();
  EXPECT_EQ(Send(*driver, Pattern(10000)), 0);
  driver->Flush();
  EXPECT_LT(Steady::now() - start, 1s);
  EXPECT_TRUE(driver->CarrierLost());  // once lost, lost
  driver->ClosePort();
  EXPECT_FALSE(driver->CarrierLost());
}

TEST_F(DeviceLineTest, AByteThatCameDuringAWaitIsSeenAfterTheFlush) {
  ASSERT_EQ(Open(), "");
  EXPECT_FALSE(driver->DataWaiting());
  pty.Write("k");
  // As the door's wait does: sleep until the line has something, flush, ask.
  pollfd pfd{driver->WaitFd(), POLLIN, 0};
  ASSERT_EQ(poll(&pfd, 1, 2000), 1);
  driver->Flush();
  EXPECT_TRUE(driver->DataWaiting());
  EXPECT_EQ(driver->ReadByte(), 'k');
}

TEST_F(DeviceLineTest, AHangUpDuringAWaitIsSeenByTheFirstQuestionAfterTheFlush) {
  ASSERT_EQ(Open(), "");
  driver->SetCarrierMode(1);
  EXPECT_FALSE(driver->CarrierLost());
  pty.CloseMaster();
  pollfd pfd{driver->WaitFd(), POLLIN, 0};
  ASSERT_EQ(poll(&pfd, 1, 2000), 1);
  driver->Flush();
  EXPECT_TRUE(driver->CarrierLost());
}

TEST_F(DeviceLineTest, SendBytesGathersLikeSendByteAndWritesFullBlocks) {
  ASSERT_EQ(Open(), "");
  driver->SetCarrierMode(1);
  const std::string bytes = Pattern(4096 * 2 + 100);
  EXPECT_EQ(driver->SendBytes(std::string_view(bytes).substr(0, 4095)), 4095u);
  EXPECT_TRUE(pty.Quiet(30ms));
  EXPECT_EQ(driver->SendBytes(std::string_view(bytes).substr(4095)), bytes.size() - 4095);
  // Two blocks filled on the way; the rest waits for the flush.
  EXPECT_EQ(pty.Read(4096 * 2), bytes.substr(0, 4096 * 2));
  EXPECT_TRUE(pty.Quiet(30ms));
  driver->Flush();
  EXPECT_EQ(pty.Read(100), bytes.substr(4096 * 2));
  const std::string all = AllByteValues();
  EXPECT_EQ(driver->SendBytes(all), all.size());
  EXPECT_EQ(driver->SendBytes(""), 0u);
  driver->Flush();
  EXPECT_EQ(pty.Read(all.size()), all);
}

TEST_F(DeviceLineTest, SendBytesTakesNothingWithoutCarrierInCarrierModeOne) {
  ASSERT_EQ(Open(), "");
  pty.CloseMaster();
  ASSERT_TRUE(CarrierLostWithin(*driver, 2000ms));
  driver->SetCarrierMode(1);
  EXPECT_EQ(driver->SendBytes("abc"), 0u);
  // Carrier mode 0 sends regardless, and nobody on the line holds nothing up.
  driver->SetCarrierMode(0);
  EXPECT_EQ(driver->SendBytes("abc"), 3u);
  driver->ClosePort();
  // No line open: the bytes go nowhere, and all of them count as sent.
  EXPECT_EQ(driver->SendBytes("abc"), 3u);
}

TEST_F(DeviceLineTest, ClosePortHandsTheLineBackAsFoundWithoutHangUp) {
  termios found = pty.Settings();
  // A cooked line at another speed that would hang up on close.
  found.c_cflag |= HUPCL;
  found.c_lflag |= ICANON | ECHO | ISIG;
  found.c_iflag |= ICRNL;
  found.c_oflag |= OPOST | ONLCR;
  found.c_cc[VMIN] = 1;
  cfsetispeed(&found, B1200);
  cfsetospeed(&found, B1200);
  pty.Apply(found);
  found = pty.Settings();

  ASSERT_EQ(Open(115200, 3), "");
  ASSERT_FALSE(SameSettings(pty.Settings(), found));
  EXPECT_EQ(Send(*driver, "bye"), 0);
  driver->ClosePort();
  EXPECT_EQ(pty.Read(3), "bye");  // gathered output goes out before the line is handed back

  termios expected = found;
  expected.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  EXPECT_TRUE(SameSettings(pty.Settings(), expected));
  EXPECT_EQ(driver->WaitFd(), -1);

  driver->ClosePort();  // a second close changes nothing
  EXPECT_TRUE(SameSettings(pty.Settings(), expected));
  EXPECT_FALSE(driver->CarrierLost());
  EXPECT_TRUE(driver->SendByte('x'));
  EXPECT_TRUE(pty.Quiet(30ms));
}

TEST_F(DeviceLineTest, CtrlSAndCtrlQFromTheCallerAreBytesOnAPseudoTerminal) {
  ASSERT_EQ(Open(38400, 3), "");
  driver->SetCarrierMode(1);
  pty.Write("\x13typed\x11");
  EXPECT_EQ(Receive(*driver, 7), "\x13typed\x11");
  EXPECT_EQ(Send(*driver, "echo"), 0);
  driver->Flush();
  EXPECT_EQ(pty.Read(4), "echo");
}

TEST_F(DeviceLineTest, HeldOffLineHoldsOutputUntilReleased) {
  ASSERT_EQ(Open(38400, 1), "");
  driver->SetCarrierMode(1);
  ASSERT_TRUE(pty.HoldOff());
  std::atomic<bool> held{false};
  std::thread caller([&] {
    held = pty.Quiet(100ms);
    pty.Release();
  });
  EXPECT_EQ(Send(*driver, "held"), 0);
  driver->Flush();  // returns only once the line takes the bytes
  caller.join();
  EXPECT_TRUE(held);
  EXPECT_EQ(pty.Read(4), "held");
  EXPECT_FALSE(driver->CarrierLost());
}

// The watches' side of a stalled line, as a test sees it: how often and
// how long into the stall it was asked, and when it gives up.
struct StallWatch {
  static inline std::atomic<int> asked{0};
  static inline std::atomic<double> longest{0};
  static inline double give_up_after = 0.3;
  static bool Check(double stalled) {
    ++asked;
    longest = std::max(longest.load(), stalled);
    return stalled < give_up_after;
  }
  StallWatch() {
    asked = 0;
    longest = 0;
    SetLineStallCheck(&Check);
  }
  ~StallWatch() { SetLineStallCheck(nullptr); }
};

TEST_F(DeviceLineTest, AStalledLineAsksTheWatchesAndDropsWhatTheyGiveUp) {
  ASSERT_EQ(Open(38400, 0), "");
  driver->SetCarrierMode(1);
  StallWatch watch;
  ASSERT_TRUE(pty.HoldOff());
  // The caller types while the door's output waits: the driver takes it off
  // the kernel as it comes.
  std::thread caller([&] {
    std::this_thread::sleep_for(100ms);
    pty.Write("keys");
  });
  EXPECT_EQ(Send(*driver, "dropped"), 0);
  const Steady::time_point start = Steady::now();
  driver->Flush();
  const auto waited = Steady::now() - start;
  caller.join();
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 1s);
  EXPECT_GE(StallWatch::asked, 2);
  EXPECT_GE(StallWatch::longest, 0.3);
  EXPECT_EQ(pty.Unread(), 0) << "the caller's bytes were read during the wait";
  EXPECT_EQ(Receive(*driver, 4), "keys");
  // Given up: while the line still takes nothing, output is dropped at once.
  const int asked = StallWatch::asked;
  EXPECT_EQ(Send(*driver, "also dropped"), 0);
  const Steady::time_point again = Steady::now();
  driver->Flush();
  EXPECT_LT(Steady::now() - again, 50ms);
  EXPECT_EQ(StallWatch::asked, asked);
  // Taken again once the line is: nothing of what was dropped arrives.
  pty.Release();
  EXPECT_EQ(Send(*driver, "back"), 0);
  driver->Flush();
  EXPECT_EQ(pty.Read(100, 300ms), "back");
  EXPECT_FALSE(driver->CarrierLost());
  // Closing a line that was given up on does not wait for it either.
  ASSERT_TRUE(pty.HoldOff());
  EXPECT_EQ(Send(*driver, "stuck"), 0);
  driver->Flush();
  const Steady::time_point closing = Steady::now();
  driver->ClosePort();
  EXPECT_LT(Steady::now() - closing, 100ms);
  pty.Release();
}

TEST_F(DeviceLineTest, ACallerWhoNeverReadsMeetsTheWatches) {
  ASSERT_EQ(Open(38400, 0), "");
  driver->SetCarrierMode(1);
  StallWatch watch;
  // Far more than the pseudo-terminal holds; the caller reads none of it.
  const Steady::time_point start = Steady::now();
  EXPECT_EQ(Send(*driver, Pattern(1024 * 1024)), 0);
  driver->Flush();
  EXPECT_LT(Steady::now() - start, 2s);
  EXPECT_GE(StallWatch::asked, 2);
  EXPECT_FALSE(driver->CarrierLost());
}

TEST_F(DeviceLineTest, SlowCallerMakesFlushWaitThenComplete) {
  ASSERT_EQ(Open(), "");
  driver->SetCarrierMode(1);
  // Far more than the pseudo-terminal holds, so the line backs up.
  const std::string art = Pattern(256 * 1024);
  std::atomic<bool> reading{false};
  std::string got;
  std::thread caller([&] {
    std::this_thread::sleep_for(100ms);
    reading = true;
    got = pty.Read(art.size(), 10000ms);
  });
  EXPECT_EQ(Send(*driver, art), 0);
  driver->Flush();
  const bool caller_was_reading = reading;
  caller.join();
  EXPECT_TRUE(caller_was_reading);
  EXPECT_EQ(got.size(), art.size());
  EXPECT_TRUE(got == art);
  EXPECT_FALSE(driver->CarrierLost());
}

TEST(DeviceLine, HangUpWhileHeldOffEndsTheWait) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE("carrier mode " + std::to_string(mode));
    LineEnvironment env;
    Pty pty;
    ASSERT_TRUE(pty.ok());
    env.Set("DOOR_COM1", pty.path());
    std::unique_ptr<CallerLine> driver = MakeCallerLine();
    ASSERT_EQ(Open(*driver, 1, 38400, 0), "");
    driver->SetCarrierMode(mode);
    ASSERT_TRUE(pty.HoldOff());
    std::thread caller([&] {
      std::this_thread::sleep_for(100ms);
      pty.CloseMaster();
    });
    const Steady::time_point start = Steady::now();
    const int refused = Send(*driver, "lost");
    driver->Flush();
    const auto waited = Steady::now() - start;
    caller.join();
    EXPECT_EQ(refused, 0);  // the carrier was there when they were handed over
    EXPECT_LT(waited, 2s);
    EXPECT_TRUE(driver->CarrierLost());
  }
}

TEST_F(DeviceLineTest, HangUpSignalEndsAWaitForAHeldOffLine) {
  ASSERT_EQ(Open(38400, 1), "");
  ASSERT_TRUE(pty.HoldOff());
  EXPECT_EQ(Send(*driver, "x"), 0);
  door::testing::RaiseHangupSignal();
  // A driver that ignored the signal would wait for ever: the line is let
  // go after three seconds so the test fails instead.
  std::atomic<bool> flushed{false};
  std::thread caller([&] {
    const Steady::time_point end = Steady::now() + 3s;
    while (!flushed && Steady::now() < end) std::this_thread::sleep_for(1ms);
    if (!flushed) pty.Release();
  });
  const Steady::time_point start = Steady::now();
  driver->Flush();
  const auto waited = Steady::now() - start;
  flushed = true;
  caller.join();
  door::testing::ClearSignalFlags();
  EXPECT_LT(waited, 1s);
}

TEST_F(DeviceLineTest, ClosePortGivesUpOnALineHeldOffTooLong) {
  const termios found = pty.Settings();
  ASSERT_EQ(Open(38400, 1), "");
  ASSERT_TRUE(pty.HoldOff());
  EXPECT_EQ(Send(*driver, "stuck"), 0);
  const Steady::time_point start = Steady::now();
  driver->ClosePort();
  EXPECT_LT(Steady::now() - start, 4s);
  termios expected = found;
  expected.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  EXPECT_TRUE(SameSettings(pty.Settings(), expected));
}

TEST_F(SocketLineTest, CarriesEveryByteBothWays) {
  ASSERT_EQ(Open(*driver, 1), "");
  driver->SetCarrierMode(1);
  const std::string bytes = AllByteValues();
  EXPECT_EQ(Send(*driver, bytes), 0);
  driver->Flush();
  EXPECT_EQ(PeerRead(bytes.size()), bytes);
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), 256);
  EXPECT_EQ(Receive(*driver, bytes.size()), bytes);
  EXPECT_FALSE(driver->CarrierLost());
  EXPECT_EQ(driver->ModemStatus(), 0x80);
}

// The caller's bytes read in ahead (a wait for room reads them too) are in
// hand, off the descriptor: a wait must look at once, not sleep on it.
TEST_F(SocketLineTest, BytesReadInAheadEndTheNextWaitAtOnce) {
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_GT(driver->SecondsUntilLook(), 0);
  ASSERT_EQ(write(fds[1], "ab", 2), 2);
  ASSERT_TRUE(driver->DataWaiting());
  EXPECT_EQ(driver->SecondsUntilLook(), 0);
  EXPECT_EQ(driver->ReadByte(), 'a');
  EXPECT_EQ(driver->SecondsUntilLook(), 0);
  EXPECT_EQ(driver->ReadByte(), 'b');
  EXPECT_GT(driver->SecondsUntilLook(), 0);
}

// A socket takes far more than a tty at once: art goes out in 64 KiB
// writes, not a tty's 4 KiB ones, and what is gathered still waits for the
// flush.
TEST_F(SocketLineTest, GathersOutputInBlocksOfSixtyFourKibibytes) {
  ASSERT_EQ(Open(*driver, 1), "");
  driver->SetCarrierMode(1);
  const std::string bytes = Pattern(64 * 1024 * 2 + 100);
  auto peer_has_nothing = [&] {
    char byte;
    return recv(fds[1], &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN;
  };
  EXPECT_EQ(driver->SendBytes(std::string_view(bytes).substr(0, 64 * 1024 - 1)), 64u * 1024 - 1);
  EXPECT_TRUE(peer_has_nothing());  // a tty's block (4 KiB) went long ago
  EXPECT_EQ(driver->SendBytes(std::string_view(bytes).substr(64 * 1024 - 1, 1)), 1u);
  EXPECT_EQ(PeerRead(64 * 1024), bytes.substr(0, 64 * 1024));
  EXPECT_EQ(Send(*driver, bytes.substr(64 * 1024)), 0);
  EXPECT_EQ(PeerRead(64 * 1024), bytes.substr(64 * 1024, 64 * 1024));
  EXPECT_TRUE(peer_has_nothing());
  driver->Flush();
  EXPECT_EQ(PeerRead(100), bytes.substr(64 * 1024 * 2));
}

TEST_F(SocketLineTest, PeerClosingIsCarrierLossAfterItsLastBytes) {
  ASSERT_EQ(Open(*driver, 0), "");
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  ClosePeer();
  EXPECT_TRUE(CarrierLostWithin(*driver, 2000ms));
  // What the caller typed before hanging up is still there to read.
  ASSERT_TRUE(driver->DataWaiting());
  EXPECT_EQ(driver->ReadByte(), 'k');
  EXPECT_FALSE(driver->DataWaiting());
  EXPECT_EQ(driver->ModemStatus(), 0);

  driver->SetCarrierMode(1);
  EXPECT_FALSE(driver->SendByte('x'));
  // In carrier mode 0 the bytes go out into nothing: EPIPE, no signal, no hang.
  driver->SetCarrierMode(0);
  EXPECT_EQ(Send(*driver, Pattern(9000)), 0);
  driver->Flush();
  EXPECT_TRUE(driver->CarrierLost());
}

TEST_F(SocketLineTest, WritingToAGoneCallerRaisesNoSignal) {
  ASSERT_EQ(Open(*driver, 1), "");
  driver->SetCarrierMode(0);
  ClosePeer();
  // At once, before any carrier check could have seen the close: the write
  // itself meets the closed socket (SIGPIPE would end the test process).
  EXPECT_EQ(Send(*driver, "gone"), 0);
  driver->Flush();
  EXPECT_TRUE(driver->CarrierLost());
}

TEST_F(SocketLineTest, PeerResetIsCarrierLoss) {
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(Send(*driver, "never read"), 0);
  driver->Flush();
  // Closing with unread bytes resets the connection.
  std::this_thread::sleep_for(5ms);
  ClosePeer();
  EXPECT_TRUE(CarrierLostWithin(*driver, 2000ms));
  EXPECT_FALSE(driver->DataWaiting());
}

// A real line picks no interrupt line: the door keeps the drop file's.
TEST(DeviceLine, AnswersTheOpenWithNoInterruptLine) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  std::unique_ptr<CallerLine> line = MakeDeviceLine(ParseLineName(pty.path()));
  const LineOpened opened = line->OpenPort({.port = 1, .irq = 4, .speed = 38400});
  EXPECT_EQ(opened.failure, "");
  EXPECT_EQ(opened.irq, std::nullopt);
  line->ClosePort();
}

}  // namespace
}  // namespace door::platform
