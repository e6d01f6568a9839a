/*
 * Checks the filter from two sides: loops over the byte values, alone, between letters and after
 * an ESC, and a table of whole sequences with the exact text that must remain. The loops work out
 * their expected result from KeptAlone and byte ranges of their own, so a change in the filter's
 * ranges shows up here. The last test uses runs of 100000 characters, since the scans have no
 * length limit.
 */
#include "door/session/terminal_controls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace door {
namespace {

std::string Hex(int byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", byte);
  return text;
}

// Ctrl-C counts as kept because at the end of the text it has no code character to take along and
// is copied as it is. ESC does not: alone, it starts a sequence that never gets a second byte.
bool KeptAlone(int byte) {
  return byte >= 0x20 || byte == 0x03 || byte == 0x08 || byte == 0x0a || byte == 0x0d;
}

TEST(StripTerminalControls, EverySingleByte) {
  // An int counter can reach 256 and end the loop; an 8-bit one could not. Where char is signed,
  // bytes from 0x80 turn negative in the cast, which the filter undoes by converting to uint8_t
  // before it compares.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::string expected = KeptAlone(byte) ? one : "";
    EXPECT_EQ(StripTerminalControls(one), expected) << Hex(byte);
    // Between letters: only the byte itself goes, never its neighbours. After
    // a Ctrl-C the z is its code character, kept with it; after an ESC it is
    // the end of a sequence (ESC z), which goes with it.
    const std::string around = byte == 0x1b ? "a" : "a" + expected + "z";
    EXPECT_EQ(StripTerminalControls("a" + one + "z"), around) << Hex(byte);
  }
}

TEST(StripTerminalControls, EveryByteAfterEsc) {
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == '[') continue;  // CSI: the table below
    // The o and k show how far the sequence reached: ESC ( takes the o as its final byte and
    // leaves k, while ESC c is complete and leaves both. After 0x03 the o becomes the code
    // character and stays, so the last branch holds for it too.
    const std::string text = "\x1b" + std::string(1, static_cast<char>(byte)) + "ok";
    std::string expected;
    if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
      expected = "";  // a string that never ends: all of it goes
    } else if (byte >= 0x20 && byte <= 0x2f) {
      expected = "k";  // an intermediate, then "o" ends the sequence
    } else if (byte >= 0x30 && byte <= 0x7e) {
      expected = "ok";  // a two-byte sequence (ESC c, ESC 7, ESC =)
    } else if (byte == 0x1b) {
      expected = "k";  // the first ESC alone, then ESC o
    } else {
      // No sequence: the ESC goes alone, and the byte is taken on its own.
      expected = (KeptAlone(byte) ? std::string(1, static_cast<char>(byte)) : "") + "ok";
    }
    EXPECT_EQ(StripTerminalControls(text), expected) << "ESC " << Hex(byte);
  }
}

TEST(StripTerminalControls, ControlStringsAndSequences) {
  struct Case {
    const char* what;
    std::string text;
    std::string kept;
  };
  // A literal is split where a hex digit follows a hex escape: \x03 and 4 joined would be read as
  // one escape, \x034. A broken sequence goes only up to the byte that broke it: in ESC [ 1 BEL m
  // z the filter stops at BEL, drops it as a control byte and keeps m and z as text.
  const Case cases[] = {
      {"OSC 52 ended by BEL", "a\x1b]52;c;ZWNobyBwd25lZA==\x07z", "az"},
      {"OSC 52 ended by ST", "a\x1b]52;c;ZWNobyBwd25lZA==\x1b\\z", "az"},
      {"window title", "a\x1b]0;you are hacked\x07z", "az"},
      {"window title ended by ST", "a\x1b]2;title\x1b\\z", "az"},
      {"a BEL does not end a DCS", "a\x1bP1$r\x07q\x1b\\z", "az"},
      {"DCS", "a\x1bP+q544e\x1b\\z", "az"},
      {"APC", "a\x1b_Gf=100;AAAA\x1b\\z", "az"},
      {"PM", "a\x1b^private\x1b\\z", "az"},
      {"SOS", "a\x1bXstart of string\x1b\\z", "az"},
      {"an ESC inside a string is not its end", "a\x1b]0;x\x1b[1my\x07z", "az"},
      {"OSC unended", "before\x1b]52;c;ZWNobw==", "before"},
      {"DCS unended, BEL or not", "before\x1bPq#0\x07more", "before"},
      {"ESC \\ alone", "a\x1b\\z", "az"},
      {"lone ESC at the end", "end\x1b", "end"},
      {"SGR", "\x1b[0;1;33;44mhi\x1b[m", "\x1b[0;1;33;44mhi\x1b[m"},
      {"SGR of 256 colours", "\x1b[38;5;208mx", "\x1b[38;5;208mx"},
      {"cursor moves", "\x1b[2A\x1b[B\x1b[10C\x1b[3D\x1b[5;10H\x1b[H\x1b[1;1f",
       "\x1b[2A\x1b[B\x1b[10C\x1b[3D\x1b[5;10H\x1b[H\x1b[1;1f"},
      {"save and restore the cursor", "\x1b[sx\x1b[u", "\x1b[sx\x1b[u"},
      {"margins, not a save", "a\x1b[1;40sz", "az"},
      {"keyboard mode, not a restore", "a\x1b[>1uz\x1b[?u", "az"},
      {"erase", "a\x1b[2Jb\x1b[Kz", "abz"},
      {"device reports", "a\x1b[6nb\x1b[cz", "abz"},
      {"modes", "a\x1b[?25lb\x1b[?1049hz\x1b[4h", "abz"},
      {"a private marker on a colour final", "a\x1b[?1mz", "az"},
      {"a sub-parameter", "a\x1b[38:5:1mz", "az"},
      {"an intermediate", "a\x1b[1 qz\x1b[!p", "az"},
      {"window operations", "a\x1b[21tz", "az"},
      {"CSI unended", "a\x1b[1;3", "a"},
      {"CSI broken by a control byte", "a\x1b[1\x07mz", "amz"},
      {"CSI broken by a code page 437 letter", "a\x1b[1\x82mz", "a\x82mz"},
      {"CSI broken by a colour code",
       "a\x1b[1\x03"
       "4;5m",
       "a\x03"
       "4;5m"},
      {"two-byte sequences",
       "a\x1b"
       "cb\x1b"
       "7c\x1b(0z",
       "abcz"},
      {"colour codes",
       "\x03"
       "4hi \x03"
       "[blink \x03"
       "Zend\x03",
       "\x03"
       "4hi \x03"
       "[blink \x03"
       "Zend\x03"},
      {"an ESC as a code character is the code's", "\x03\x1b]0;x\x07", "\x03\x1b]0;x"},
      {"a Ctrl-C as a code character", "\x03\x03\x1b]0;t\x07z", "\x03\x03z"},
      {"control bytes", "a\x01\x07\x09\x0b\x0c\x0e\x18\x1a\x1f\x7fz", "a\x7fz"},
      {"BS, CR and LF",
       "ab\x08"
       "c\rd\ne",
       "ab\x08"
       "c\rd\ne"},
      {"code page 437 letters are no C1 controls",
       "\x80\x90\x9b"
       "1m\x9d"
       "0;x\x9c\x98\x9e\x9f\xff",
       "\x80\x90\x9b"
       "1m\x9d"
       "0;x\x9c\x98\x9e\x9f\xff"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripTerminalControls(c.text), c.kept) << c.what;
}

TEST(StripTerminalControls, AnUnendedStringOfAnyLengthGoesToTheEnd) {
  const std::string long_title = "\x1b]0;" + std::string(100000, 'x');
  EXPECT_EQ(StripTerminalControls("kept" + long_title), "kept");
  // Semicolons alone pass as parameters and m is a drawing final, so the sequence is copied whole
  // whatever its length.
  const std::string many_params = "\x1b[" + std::string(100000, ';') + "m";
  EXPECT_EQ(StripTerminalControls(many_params), many_params) << "a long SGR only draws";
}

}  // namespace
}  // namespace door
