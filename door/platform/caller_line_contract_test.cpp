// One contract for every caller's line the door can be given: the memory
// line of the unit tests, the tty line on a real pseudo-terminal, the UTF-8
// line and the telnet line over a socket, as the door stacks them. Each is
// driven through the interface alone and its caller's end through what a
// caller has (the pty's master, the socket's other end), so the fake and
// the real lines are held to the same sends, reads, carrier and close.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "door/platform/caller_line.h"
#include "door/platform/charset_line.h"
#include "door/platform/device_line.h"
#include "door/platform/line_name.h"
#include "door/platform/telnet_line.h"
#include "testing/counting_line.h"
#include "testing/line_reading.h"
#include "testing/memory_line.h"
#include "testing/pty.h"

namespace door::platform {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// What every line carries unchanged: no byte the character set turns into
// UTF-8, no 255 that telnet doubles, no CR that telnet folds with what
// follows it.
const std::string kText = "Hello, caller! 0123456789 [ESC \x1b[1;33m] \x08\t\n";

std::string Open(CallerLine& line) {
  return line.OpenPort({.port = 1, .speed = 38400}).failure;
}

// ---- The caller's end of each kind of line -----------------------------------

class MemoryEnd {
 public:
  static constexpr bool kHasWaitFd = false;
  MemoryEnd() {
    auto line = std::make_unique<door::testing::MemoryLine>();
    memory_ = line.get();
    driver = std::move(line);
  }
  void Type(const std::string& bytes) { memory_->Type(bytes); }
  std::string Received(size_t count) {
    std::string got = memory_->sent.substr(0, count);
    memory_->sent.erase(0, got.size());
    return got;
  }
  void HangUp() { memory_->carrier = false; }

  std::unique_ptr<CallerLine> driver;

 private:
  door::testing::MemoryLine* memory_;
};

// A tty line on the slave of a pseudo-terminal whose master is the caller.
class PtyEnd {
 public:
  static constexpr bool kHasWaitFd = true;
  PtyEnd() : PtyEnd([](std::unique_ptr<CallerLine> line) { return line; }) {}
  void Type(const std::string& bytes) { pty_.Write(bytes); }
  std::string Received(size_t count) { return pty_.Read(count); }
  void HangUp() { pty_.CloseMaster(); }

  std::unique_ptr<CallerLine> driver;

 protected:
  template <typename Layer>
  explicit PtyEnd(Layer layer) {
    EXPECT_TRUE(pty_.ok());
    driver = layer(MakeDeviceLine(ParseLineName(pty_.path())));
  }

 private:
  door::testing::Pty pty_;
};

// The caller whose terminal speaks UTF-8, on the same tty line.
class Utf8End : public PtyEnd {
 public:
  Utf8End()
      : PtyEnd([](std::unique_ptr<CallerLine> line) { return MakeUtf8Line(std::move(line)); }) {}
};

// A telnet client on an inherited socket ("telnet:fd:N"): its end reads the
// door's opening offers first, then the door's bytes.
class TelnetEnd {
 public:
  static constexpr bool kHasWaitFd = true;
  TelnetEnd() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    driver = MakeTelnetLine(MakeDeviceLine(ParseLineName("fd:" + std::to_string(fds_[0]))));
  }
  ~TelnetEnd() {
    driver.reset();
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Received(size_t count) {
    if (!opening_read_) {
      opening_read_ = true;
      // IAC WILL ECHO, IAC WILL SGA, IAC DO NAWS.
      EXPECT_EQ(Read(9), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f");
    }
    return Read(count);
  }
  void HangUp() {
    close(fds_[1]);
    fds_[1] = -1;
  }

  std::unique_ptr<CallerLine> driver;

 private:
  std::string Read(size_t count) { return door::testing::ReadFrom(fds_[1], count); }
  int fds_[2] = {-1, -1};
  bool opening_read_ = false;
};

// ---- The contract --------------------------------------------------------------

template <typename End>
class CallerLineContract : public ::testing::Test {
 protected:
  CallerLine& line() { return *end.driver; }

  std::string ReadUpTo(size_t count) { return door::testing::Receive(line(), count); }
  bool CarrierLostWithin(std::chrono::milliseconds limit) {
    return door::testing::CarrierLostWithin(line(), limit);
  }

  End end;
};

using Lines = ::testing::Types<MemoryEnd, PtyEnd, Utf8End, TelnetEnd>;
class LineNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    if (std::is_same_v<T, MemoryEnd>) return "MemoryLine";
    if (std::is_same_v<T, PtyEnd>) return "DeviceLineOnAPty";
    if (std::is_same_v<T, Utf8End>) return "Utf8Line";
    return "TelnetLine";
  }
};
TYPED_TEST_SUITE(CallerLineContract, Lines, LineNames);

TYPED_TEST(CallerLineContract, ALineNotOpenHasNothingToReadTakesSendsAndHasCarrier) {
  CallerLine& line = this->line();
  EXPECT_FALSE(line.DataWaiting());
  EXPECT_EQ(line.ReadByte(), 0);
  EXPECT_FALSE(line.CarrierLost());
  EXPECT_EQ(line.WaitFd(), -1);
  line.SetCarrierMode(1);
  EXPECT_TRUE(line.SendByte('x'));
  line.Flush();
}

TYPED_TEST(CallerLineContract, WhatIsSentArrivesInOrderOnceFlushed) {
  CallerLine& line = this->line();
  ASSERT_EQ(Open(line), "");
  // A block goes whole, or not at all for a line that takes no blocks;
  // what it did not take goes byte by byte.
  const size_t taken = line.SendBytes(kText);
  EXPECT_TRUE(taken == kText.size() || taken == 0) << taken;
  for (size_t i = taken; i < kText.size(); ++i) {
    EXPECT_TRUE(line.SendByte(static_cast<uint8_t>(kText[i])));
  }
  for (char c : std::string("and more")) EXPECT_TRUE(line.SendByte(static_cast<uint8_t>(c)));
  line.Flush();
  EXPECT_EQ(this->end.Received(kText.size() + 8), kText + "and more");
}

TYPED_TEST(CallerLineContract, WhatTheCallerTypesIsReadInOrderAndThenNothing) {
  CallerLine& line = this->line();
  ASSERT_EQ(Open(line), "");
  this->end.Type(kText);
  EXPECT_EQ(this->ReadUpTo(kText.size()), kText);
  EXPECT_FALSE(line.DataWaiting());
  EXPECT_EQ(line.ReadByte(), 0);  // nothing waiting
}

TYPED_TEST(CallerLineContract, TheWaitDescriptorWakesWhenTheCallerTypes) {
  CallerLine& line = this->line();
  ASSERT_EQ(Open(line), "");
  if (!TypeParam::kHasWaitFd) {
    // Nothing to sleep on: the door's wait looks at it every tenth.
    EXPECT_EQ(line.WaitFd(), -1);
    EXPECT_EQ(line.SecondsUntilLook(), kLookEverySeconds);
    return;
  }
  // Its descriptor tells of every byte and of a hang-up: no look needed.
  EXPECT_EQ(line.SecondsUntilLook(), kNoDeadline);
  const int fd = line.WaitFd();
  ASSERT_GE(fd, 0);
  pollfd pfd{fd, POLLIN, 0};
  EXPECT_EQ(poll(&pfd, 1, 0), 0) << "readable before the caller typed";
  this->end.Type("k");
  EXPECT_EQ(poll(&pfd, 1, 2000), 1);
  EXPECT_EQ(this->ReadUpTo(1), "k");
}

TYPED_TEST(CallerLineContract, AHangUpIsCarrierLostAndCarrierModeOneThenRefusesSends) {
  CallerLine& line = this->line();
  ASSERT_EQ(Open(line), "");
  line.SetCarrierMode(1);
  EXPECT_FALSE(line.CarrierLost());
  EXPECT_NE(line.ModemStatus() & 0x80, 0) << "DCD, or the far end there";
  this->end.HangUp();
  EXPECT_TRUE(this->CarrierLostWithin(2000ms));
  EXPECT_EQ(line.ModemStatus() & 0x80, 0);
  // A block stops before the first byte SendByte would refuse, untried.
  EXPECT_EQ(line.SendBytes("abc"), 0u);
  EXPECT_FALSE(line.SendByte('a'));
  // Carrier mode 0 sends on regardless: the bytes go nowhere.
  line.SetCarrierMode(0);
  EXPECT_TRUE(line.SendByte('b'));
  line.Flush();
  EXPECT_TRUE(line.CarrierLost());
}

TYPED_TEST(CallerLineContract, ClosingSendsWhatWaitsAndLeavesNoLineOpen) {
  CallerLine& line = this->line();
  ASSERT_EQ(Open(line), "");
  for (char c : std::string("bye")) EXPECT_TRUE(line.SendByte(static_cast<uint8_t>(c)));
  line.ClosePort();  // no Flush first: closing sends it
  EXPECT_EQ(this->end.Received(3), "bye");
  EXPECT_FALSE(line.DataWaiting());
  EXPECT_FALSE(line.CarrierLost());
  EXPECT_EQ(line.WaitFd(), -1);
  line.ClosePort();  // twice is harmless
  // And it opens again.
  ASSERT_EQ(Open(line), "");
  this->end.Type("again");
  EXPECT_EQ(this->ReadUpTo(5), "again");
  line.ClosePort();
}

// What a driver answers to the open (its failure, the interrupt line it
// picked) reaches the door through every layer the door stacks on it.
TEST(LineLayer, EveryLayerHandsBackTheDriversAnswerToTheOpen) {
  using Stack = std::unique_ptr<CallerLine> (*)(std::unique_ptr<CallerLine>);
  struct Case {
    const char* what;
    Stack stack;
  };
  const Case cases[] = {
      {"telnet", [](std::unique_ptr<CallerLine> line) { return MakeTelnetLine(std::move(line)); }},
      {"UTF-8", [](std::unique_ptr<CallerLine> line) { return MakeUtf8Line(std::move(line)); }},
      {"UTF-8 over telnet",
       [](std::unique_ptr<CallerLine> line) {
         return MakeUtf8Line(MakeTelnetLine(std::move(line)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string failure : {"", "/dev/ttyS1: Device or resource busy"}) {
      auto owned = std::make_unique<door::testing::CountingLine>();
      door::testing::CountingLine* driver = owned.get();
      driver->open_error = failure;
      std::unique_ptr<CallerLine> line = c.stack(std::move(owned));
      const LineOpened opened = line->OpenPort({.port = 2, .irq = 3, .speed = 9600});
      EXPECT_EQ(driver->irq_given, 3);
      EXPECT_EQ(driver->opened_port, 2);
      EXPECT_EQ(driver->opened_speed, 9600);
      EXPECT_EQ(opened.failure, failure);
      EXPECT_EQ(opened.irq, std::optional<int16_t>(99));
    }
  }
}

}  // namespace
}  // namespace door::platform
