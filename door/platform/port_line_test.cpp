#include "door/platform/port_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "door/platform/carrier_sense.h"
#include "door/platform/charset_line.h"
#include "door/platform/line_name.h"
#include "door/platform/process.h"
#include "door/platform/tty_settings.h"
#include "testing/environment.h"
#include "testing/line_reading.h"
#include "testing/pty.h"
#include "testing/signals.h"

namespace door::platform {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// A byte string of `size` bytes in which no short run repeats, so a lost or
// doubled block shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Sets and puts back the environment variables that name lines.
class LineEnvironment {
 public:
  LineEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LineEnvironment() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {"DOOR_LINE", "DOOR_COM1", "DOOR_COM2", "DOOR_COM3",
                                           "DOOR_COM4"};
  std::vector<std::optional<std::string>> saved_;
};

using door::testing::Pty;

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string Open(CallerLine& driver, int port, int32_t speed = 38400, int flow = 0,
                 int data_bits = 8, int parity = 0) {
  return driver
      .OpenPort({.port = port,
                 .data_bits = data_bits,
                 .parity = parity,
                 .speed = speed,
                 .flow_control = flow})
      .failure;
}

// Sends bytes; the count of SendByte calls that said no.
int Send(CallerLine& driver, const std::string& bytes) {
  int refused = 0;
  for (char c : bytes) {
    if (!driver.SendByte(static_cast<uint8_t>(c))) ++refused;
  }
  return refused;
}

using door::testing::CarrierLostWithin;
using door::testing::ReadFrom;
using door::testing::Receive;

// A driver on COM1, which is the slave of a fresh pseudo-terminal.
class DeviceLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok()) << std::strerror(errno);
    env.Set("DOOR_COM1", pty.path());
  }
  std::string Open(int32_t speed = 38400, int flow = 0, int data_bits = 8, int parity = 0) {
    return platform::Open(*driver, 1, speed, flow, data_bits, parity);
  }

  LineEnvironment env;
  Pty pty;
  std::unique_ptr<CallerLine> driver = MakeCallerLine();
};

TEST(PortDevice, NamesTheLineForEachPortNumberAndBaseAddress) {
  LineEnvironment env;
  struct Case {
    int port;
    const char* device;
  };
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
  EXPECT_EQ(PortDevice(0x2F8), "/dev/ttyUSB0");
  EXPECT_EQ(PortDevice(4), "fd:7");
  EXPECT_EQ(PortDevice(0x2E8), "fd:7");
  EXPECT_EQ(PortDevice(3), "/dev/ttyS2");
  EXPECT_EQ(PortDevice(1), "/dev/ttyS0");

  env.Set("DOOR_LINE", "");  // empty is unset
  EXPECT_EQ(PortDevice(0), "");
  env.Set("DOOR_LINE", "stdio");
  for (int port : {0, 1, 2, 0x3F8, 5, -1}) EXPECT_EQ(PortDevice(port), "stdio") << port;
}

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

TEST_F(DeviceLineTest, MissingDeviceIsNamedWithTheReason) {
  const std::string path = "/nonexistent-zindo-dir/ttyS9";
  env.Set("DOOR_COM1", path);
  EXPECT_EQ(Open(), path + ": No such file or directory");
  EXPECT_EQ(driver->WaitFd(), -1);
  EXPECT_FALSE(driver->CarrierLost());
  EXPECT_TRUE(driver->SendByte('x'));
}

TEST_F(DeviceLineTest, AFileIsNotATerminal) {
  char path[] = "/tmp/zindo-line-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  env.Set("DOOR_COM1", path);
  EXPECT_EQ(Open(), std::string(path) + ": not a terminal");
  EXPECT_EQ(driver->WaitFd(), -1);
  unlink(path);
}

TEST_F(DeviceLineTest, PortThatNamesNoLineOpensNothing) {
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

TEST_F(DeviceLineTest, BaseAddressOpensItsComPort) {
  env.Set("DOOR_COM1", "/nonexistent-zindo-dir/com1");
  env.Set("DOOR_COM2", pty.path());
  ASSERT_EQ(platform::Open(*driver, 0x2F8), "");
  EXPECT_EQ(Send(*driver, "2"), 0);
  driver->Flush();
  EXPECT_EQ(pty.Read(1), "2");
}

TEST_F(DeviceLineTest, DoorLineServesPortZeroAndOverridesTheComPorts) {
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

// A caller on an inherited socket, as BBS packages hand a telnet caller over.
class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    env.Set("DOOR_LINE", "fd:" + std::to_string(fds[0]));
  }
  void TearDown() override {
    driver->ClosePort();
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  void ClosePeer() {
    close(fds[1]);
    fds[1] = -1;
  }
  std::string PeerRead(size_t count) { return door::testing::ReadFrom(fds[1], count); }

  LineEnvironment env;
  int fds[2] = {-1, -1};
  std::unique_ptr<CallerLine> driver = MakeCallerLine();
};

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

TEST_F(SocketLineTest, ClosePortLeavesTheDescriptorOpenAsFound) {
  const int flags = fcntl(fds[0], F_GETFL);
  ASSERT_EQ(flags & O_NONBLOCK, 0);
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_NE(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(Send(*driver, "a"), 0);
  driver->ClosePort();
  EXPECT_EQ(PeerRead(1), "a");
  EXPECT_EQ(fcntl(fds[0], F_GETFL), flags);
  // Still the BBS's connection: it carries on after the door.
  ASSERT_EQ(write(fds[0], "b", 1), 1);
  EXPECT_EQ(PeerRead(1), "b");
}

TEST_F(SocketLineTest, DescriptorNumberMustBeAnOpenDescriptor) {
  const int spare = dup(fds[0]);
  ASSERT_GE(spare, 0);
  close(spare);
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
    EXPECT_EQ(driver->WaitFd(), -1);
  }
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
  close(line);
}

// A listener on 127.0.0.1 at a port the kernel picks, as a package's
// connect-back server is.
class Listener {
 public:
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
  driver->ClosePort();
  EXPECT_EQ(ReadFrom(peer, 100), "bye");
  close(peer);
}

TEST(TcpLine, RefusedOrUnknownServerIsAFailedOpen) {
  LineEnvironment env;
  std::string line;
  {
    Listener gone;
    line = gone.Line();
  }
  env.Set("DOOR_LINE", line);
  std::unique_ptr<CallerLine> driver = MakeCallerLine();
  EXPECT_EQ(Open(*driver, 1), line + ": Connection refused");
  EXPECT_EQ(driver->WaitFd(), -1);
  env.Set("DOOR_LINE", "tcp:no-such-host.invalid:23");
  EXPECT_EQ(Open(*driver, 1).rfind("tcp:no-such-host.invalid:23: ", 0), 0u);
  env.Set("DOOR_LINE", "tcp:127.0.0.1:0");
  EXPECT_EQ(Open(*driver, 1), "tcp:127.0.0.1:0: not tcp:HOST:PORT (port 1-65535)");
}

TEST_F(SocketLineTest, TelnetOnTheLineNegotiatesAndDoublesByte255) {
  env.Set("DOOR_LINE", "telnet:fd:" + std::to_string(fds[0]));
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(PeerRead(9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f");
  const std::string client = "\xff\xfd\x01\xff\xfb\x18nawsP\xff\xff\r\n";
  ASSERT_EQ(write(fds[1], client.data(), client.size()), static_cast<ssize_t>(client.size()));
  EXPECT_EQ(Receive(*driver, 7), "nawsP\xff\r");
  driver->Flush();
  EXPECT_EQ(PeerRead(3), "\xff\xfe\x18");  // DONT TERMINAL-TYPE
  EXPECT_EQ(Send(*driver, "\xff"), 0);
  driver->Flush();
  EXPECT_EQ(PeerRead(2), "\xff\xff");
}

class Door32LineTest : public SocketLineTest {
 protected:
  void SetUp() override {
    SocketLineTest::SetUp();
    env.Set("DOOR_LINE", "door32");
  }
  void TearDown() override {
    SetDoor32Line(std::nullopt);
    SocketLineTest::TearDown();
  }
};

TEST_F(Door32LineTest, CommTypeTwoIsTheInheritedSocketWithTelnet) {
  SetDoor32Line(Door32Line{2, fds[0]});
  ASSERT_EQ(Open(*driver, 0), "");
  EXPECT_EQ(PeerRead(9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f");
  ASSERT_EQ(write(fds[1], "y\r\0", 3), 3);
  EXPECT_EQ(Receive(*driver, 2), "y\r");
  ClosePeer();
  EXPECT_TRUE(CarrierLostWithin(*driver, 2000ms));
}

TEST_F(Door32LineTest, WithoutDoor32SysNothingOpens) {
  EXPECT_EQ(Open(*driver, 1), "door32: no DOOR32.SYS was read");
  EXPECT_EQ(driver->WaitFd(), -1);
}

TEST_F(Door32LineTest, DescriptorThatIsNoSocketIsAFailedOpen) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int listening = socket(AF_INET, SOCK_STREAM, 0);
  // Connected, with a peer, but not a byte stream: a UDP socket the BBS
  // connected, and a local datagram and packet pair.
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int udp_peer = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(bind(udp_peer, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback), 0);
  socklen_t loopback_length = sizeof loopback;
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
  driver->ClosePort();
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  close(listening);
  for (int fd : {udp, udp_peer, datagrams[0], datagrams[1], packets[0], packets[1]}) close(fd);
}

TEST_F(Door32LineTest, CommTypesZeroAndOne) {
  SetDoor32Line(Door32Line{0, 0});
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(driver->WaitFd(), -1);
  EXPECT_TRUE(driver->SendByte('x'));
  EXPECT_FALSE(driver->CarrierLost());

  Pty pty;
  ASSERT_TRUE(pty.ok());
  env.Set("DOOR_COM1", pty.path());
  SetDoor32Line(Door32Line{1, 0});
  ASSERT_EQ(Open(*driver, 0), "");
  EXPECT_GE(driver->WaitFd(), 0);
  EXPECT_EQ(Send(*driver, "\xff"), 0);  // a serial line: no telnet
  driver->Flush();
  driver->ClosePort();

  SetDoor32Line(Door32Line{7, 0});
  EXPECT_EQ(Open(*driver, 1), "door32: comm type 7 is none of 0 (local), 1 (serial), 2 (telnet)");
}

TEST(PortDevice, ADoor32SysReadNamesTheLineUnlessDoorLineDoes) {
  LineEnvironment env;
  SetDoor32Line(Door32Line{2, 8});
  EXPECT_EQ(PortDevice(0), "door32");
  EXPECT_EQ(PortDevice(1), "door32");
  env.Set("DOOR_LINE", "stdio");
  EXPECT_EQ(PortDevice(1), "stdio");
  SetDoor32Line(std::nullopt);
  env.Set("DOOR_LINE", "");
  EXPECT_EQ(PortDevice(1), "/dev/ttyS0");
}

// The line a BBSDEV.DRP gave, with no DOOR_LINE set.
class BbsdevLineTest : public SocketLineTest {
 protected:
  void SetUp() override {
    SocketLineTest::SetUp();
    unsetenv("DOOR_LINE");
  }
  void TearDown() override {
    SetBbsdevLine(std::nullopt);
    SetUtf8Caller(false);
    SocketLineTest::TearDown();
  }
  door::testing::EnvironmentGuard charset{"DOOR_CHARSET", nullptr};
};

TEST_F(BbsdevLineTest, TheGivenLineIsEveryPortsAndDoorLineStillWins) {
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
  SetBbsdevLine(bad);
  EXPECT_EQ(Open(*driver, 1), bad.problem);
  EXPECT_EQ(driver->WaitFd(), -1);
}

TEST_F(BbsdevLineTest, AUtf8CallerGetsTheUtf8LayerWhenTheLineOpens) {
  SetBbsdevLine(ParseLineName("fd:" + std::to_string(fds[0])));
  // Asked for after the driver was made, before the line opens.
  SetUtf8Caller(true);
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(Send(*driver, "\xc9\xcd"), 0);
  driver->Flush();
  EXPECT_EQ(PeerRead(6), "\xe2\x95\x94\xe2\x95\x90");
  ASSERT_EQ(write(fds[1], "\xc3\xa9", 2), 2);
  EXPECT_EQ(Receive(*driver, 1), "\x82");  // e acute in code page 437
  driver->ClosePort();
  // Opened again for a caller whose terminal takes code page 437.
  SetUtf8Caller(false);
  ASSERT_EQ(Open(*driver, 1), "");
  EXPECT_EQ(Send(*driver, "\xc9"), 0);
  driver->Flush();
  EXPECT_EQ(PeerRead(1), "\xc9");
}

// Puts the given descriptors on standard input and output while it lives.
// Nothing may print meanwhile, since standard output is the caller's line:
// tests keep their results and check them once the scope has ended.
class StdioSwap {
 public:
  StdioSwap(int in, int out) {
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
  int wait_fd = -2, refused = -1, flags_after = -1;
  ssize_t typed = -1;
  bool in_still_open = false, out_still_open = false, lost_after_close = true;
  {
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
      lost_early = CarrierLostWithin(*driver, 20ms);
      if (input_ends) {
        close(to_door[1]);
        to_door[1] = -1;
        got = Receive(*driver, 3);
      } else {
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
