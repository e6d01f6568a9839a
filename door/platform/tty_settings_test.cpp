/*
 * Checks how tty settings are staged, applied, read back and put back, without a serial port. The
 * staging tests work on a bare termios in memory whose bits all start set, so a flag the code
 * forgets to clear shows up. The apply and restore tests need a live line and use a
 * pseudo-terminal, saving its settings first because both applying and restoring start from that
 * saved copy. The last test covers how a pseudo-terminal is told from other descriptors.
 */
#include "door/platform/tty_settings.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testing/pty.h"

namespace door::platform {
namespace {

TEST(StageRawSettings, SetsDataBitsParityAndOneStopBit) {
  // Requests outside the known values fall back instead of failing: data bits 4, 9, 0 or -8 give
  // CS8, and parity 3 or -1 gives none.
  struct Case {
    int data_bits;
    int parity;
    tcflag_t size;
    tcflag_t parity_bits;
  };
  const Case cases[] = {
      {5, 0, CS5, 0},   {6, 1, CS6, PARENB | PARODD}, {7, 2, CS7, PARENB},
      {8, 0, CS8, 0},   {8, 1, CS8, PARENB | PARODD}, {7, 1, CS7, PARENB | PARODD},
      {4, 0, CS8, 0},   {9, 2, CS8, PARENB},          {0, 3, CS8, 0},
      {-8, -1, CS8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("data bits " + std::to_string(c.data_bits) + " parity " +
                 std::to_string(c.parity));
    // Every bit set to start with: the line's old settings must not leak in.
    termios t;
    std::memset(&t, 0xFF, sizeof t);
    StageRawSettings(t, c.data_bits, c.parity, 0, true);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    // Both bits are compared because PARODD left over beside PARENB would turn even parity into
    // odd.
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity_bits);
    // CLOCAL must be clear here because the call passes modem_lines as true; the other three are
    // clear for every case in the table.
    EXPECT_EQ(t.c_cflag & (CSTOPB | HUPCL | CLOCAL | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | INPCK | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

TEST(StageRawSettings, FlowControlAndModemLines) {
  // 1 is XON/XOFF, 2 is RTS/CTS and 3 is both; 4 and -1 must behave like 0, with no flow control.
  for (int flow : {0, 1, 2, 3, 4, -1}) {
    for (bool modem_lines : {false, true}) {
      SCOPED_TRACE("flow " + std::to_string(flow) + (modem_lines ? " modem" : " no modem"));
      termios t;
      std::memset(&t, 0xFF, sizeof t);
      StageRawSettings(t, 8, 0, flow, modem_lines);
      EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, flow == 2 || flow == 3);
      EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), flow == 1 || flow == 3);
      EXPECT_EQ(t.c_iflag & (IXON | IXOFF) & ~(IXON | IXOFF), 0u);
      if (flow == 1 || flow == 3) {
        // The characters started as 0xFF, so these values can only come from the staging.
        EXPECT_EQ(t.c_cc[VSTART], 0x11);
        EXPECT_EQ(t.c_cc[VSTOP], 0x13);
      } else {
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
      }
      EXPECT_EQ((t.c_cflag & CLOCAL) != 0, !modem_lines);
    }
  }
}

TEST(ApplyRawSettings, EveryFieldAskedForIsReadBackAndAMismatchNamed) {
  struct Case {
    LineRequest request;
    bool modem_lines;
    std::string failure;  // after "<path>: "; empty: taken
  };
  // A pseudo-terminal keeps everything but the framing: the kernel gives it
  // 8 data bits and no parity whatever it is asked, which is just what a
  // line that did not take a field looks like.
  const Case cases[] = {
      {{.data_bits = 8, .speed = 38400}, false, ""},
      {{.data_bits = 8, .speed = 115200, .flow_control = 3}, false, ""},
      {{.data_bits = 8, .speed = 0, .flow_control = 1}, true, ""},
      {{.data_bits = 7, .speed = 38400}, false, "data bits 7 was not taken"},
      {{.data_bits = 8, .parity = 2, .speed = 38400}, false, "parity even was not taken"},
      {{.data_bits = 5, .parity = 1, .speed = 38400}, false, "data bits 5 was not taken"},
      {{.data_bits = 8, .speed = 14400}, false, "speed 14400 is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("data bits " + std::to_string(c.request.data_bits) + " parity " +
                 std::to_string(c.request.parity) + " speed " + std::to_string(c.request.speed));
    // A fresh line each time: a line asked again for what it refused may
    // refuse the whole request.
    door::testing::Pty pty;
    ASSERT_TRUE(pty.ok());
    const int fd = pty.slave();
    termios original{};
    ASSERT_EQ(SaveTtySettings(fd, pty.path(), original), "");
    const std::string failure =
        ApplyRawSettings(fd, pty.path(), original, c.request, c.modem_lines);
    // The first field in the comparison order is the one named: 5 data bits with odd parity
    // reports the data bits, which are compared before parity. Speed 14400 is refused before the
    // line is touched, and speed 0 skips both the lookup and the speed comparison.
    EXPECT_EQ(failure, c.failure.empty() ? "" : pty.path() + ": " + c.failure);
    if (!c.failure.empty()) continue;
    const termios taken = pty.Settings();
    // These two formulas hold for flow control 0 to 3 only: 3 expects both kinds, 1 expects just
    // XON/XOFF.
    EXPECT_EQ((taken.c_cflag & CRTSCTS) != 0, c.request.flow_control >= 2);
    EXPECT_EQ((taken.c_iflag & IXON) != 0, c.request.flow_control % 2 == 1);
    EXPECT_EQ((taken.c_cflag & CLOCAL) != 0, !c.modem_lines);
    if (c.request.speed == 115200) {
      EXPECT_EQ(cfgetospeed(&taken), B115200);
    }
  }
}

TEST(RestoreTtySettings, PutsTheLineBackButNeverHangsUpAtClose) {
  door::testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  termios found = pty.Settings();
  // Set before the save, so that the saved copy holds HUPCL and its absence at the end is the
  // restore's doing.
  found.c_cflag |= HUPCL;
  pty.Apply(found);
  termios original{};
  ASSERT_EQ(SaveTtySettings(pty.slave(), pty.path(), original), "");
  ASSERT_EQ(ApplyRawSettings(pty.slave(), pty.path(), original, LineRequest{}, false), "");
  RestoreTtySettings(pty.slave(), original);
  const termios back = pty.Settings();
  // The whole field is compared, so the CLOCAL that applying without modem lines sets must also
  // return to what was found.
  EXPECT_EQ(back.c_cflag, found.c_cflag & ~static_cast<tcflag_t>(HUPCL));
  EXPECT_EQ(back.c_lflag, found.c_lflag);
  EXPECT_EQ(back.c_iflag, found.c_iflag);
  EXPECT_EQ(back.c_oflag, found.c_oflag);
}

TEST(IsPseudoTerminal, APtyIsOneAndAFileIsNot) {
  door::testing::Pty pty;
  ASSERT_TRUE(pty.ok());
  EXPECT_TRUE(IsPseudoTerminal(pty.slave()));
  // fstat fails on a bad descriptor, which counts as no pseudo-terminal.
  EXPECT_FALSE(IsPseudoTerminal(-1));
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // A regular file is turned down for not being a character device, before any device number is
  // looked at.
  EXPECT_FALSE(IsPseudoTerminal(fileno(file)));
  std::fclose(file);
}

}  // namespace
}  // namespace door::platform
