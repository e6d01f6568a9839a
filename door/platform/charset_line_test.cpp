#include "door/platform/charset_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/codec/cp437.h"
#include "testing/memory_line.h"

namespace door::platform {
namespace {

using door::testing::MemoryLine;

using namespace std::string_literals;

// A UTF-8 line over a memory line the test can look into.
struct Utf8Fixture {
  Utf8Fixture() {
    auto owned = std::make_unique<MemoryLine>();
    memory = owned.get();
    line = MakeUtf8Line(std::move(owned));
  }

  void Send(const std::string& bytes) {
    for (char c : bytes) ASSERT_TRUE(line->SendByte(static_cast<uint8_t>(c)));
  }
  // Everything the door can read now, as code page 437 bytes.
  std::string ReadAll() {
    std::string got;
    for (int polls = 0; polls < 10000 && line->DataWaiting(); ++polls) {
      got += static_cast<char>(line->ReadByte());
    }
    return got;
  }

  MemoryLine* memory = nullptr;
  std::unique_ptr<CallerLine> line;
};

// UTF-8 of a code point, written apart from the encoder under test.
std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 + (cp >> 6));
    s += static_cast<char>(0x80 + (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 + (cp >> 12));
    s += static_cast<char>(0x80 + ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 + (cp & 0x3F));
  }
  return s;
}

std::string Hex(int byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// --- What the caller receives ------------------------------------------------

TEST(Utf8Line, EveryByteGoesOutAsItsGlyphOrStaysAControl) {
  // The bytes a terminal acts on; every other one is a glyph on the PC.
  const std::string controls = "\x00\x07\x08\x09\x0a\x0c\x0d\x1b"s;
  for (int byte = 0; byte < 256; ++byte) {
    Utf8Fixture f;  // fresh each time: an ESC would start a sequence
    f.Send(std::string(1, static_cast<char>(byte)));
    const bool control = byte < 0x20 && controls.find(static_cast<char>(byte)) != std::string::npos;
    const std::string expected = control ? std::string(1, static_cast<char>(byte))
                                         : Utf8(codec::Cp437ToUnicode(static_cast<uint8_t>(byte)));
    EXPECT_EQ(f.memory->sent, expected) << "byte " << Hex(byte);
  }
}

TEST(Utf8Line, CardSuitsAndBoxDrawingBecomeTheirGlyphs) {
  struct Case {
    int byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x03, "\u2665"},  // heart, where Ctrl-C is
      {0x04, "\u2666"},  // diamond
      {0x05, "\u2663"},  // club
      {0x06, "\u2660"},  // spade
      {0x0B, "\u2642"},  // male sign, where VT is: not a control for the caller
      {0x1A, "\u2192"},  // right arrow, where SUB is
      {0x7F, "\u2302"},  // house, where DEL is
      {0xB3, "\u2502"},  // single vertical line
      {0xC4, "\u2500"},  // single horizontal line
      {0xC9, "\u2554"},  // double top-left corner
      {0xDB, "\u2588"},  // full block
      {0xFF, "\u00A0"},  // no-break space
  };
  for (const Case& c : cases) {
    Utf8Fixture f;
    f.Send(std::string(1, static_cast<char>(c.byte)));
    EXPECT_EQ(f.memory->sent, c.utf8) << "byte " << Hex(c.byte);
  }
}

TEST(Utf8Line, AnsiSequencesPassUnchangedAndTextAfterThemIsTranslated) {
  struct Case {
    std::string door_sends;
    std::string caller_gets;
  };
  const Case cases[] = {
      // Colour, clear, cursor placement: byte for byte.
      {"\x1b[0;1;33;40m", "\x1b[0;1;33;40m"},
      {"\x1b[2J\x1b[10;5H\x1b[K\x1b[s\x1b[u", "\x1b[2J\x1b[10;5H\x1b[K\x1b[s\x1b[u"},
      // The final byte ends the sequence: a heart after it is a heart.
      {"\x1b[31m\x03\xb3", "\x1b[31m\u2665\u2502"},
      {"\x1b[1;37m\xc9\xcd\xbb", "\x1b[1;37m\u2554\u2550\u2557"},
      // A short sequence ("ESC c", "ESC ( B") also ends at its final byte.
      {"\033c\x05", "\033c\u2663"},
      {"\x1b(B\x06", "\x1b(B\u2660"},
      // A control inside a sequence is acted on and the sequence goes on.
      {"\x1b[1\x0d;33m\x04", "\x1b[1\x0d;33m\u2666"},
      // A glyph byte breaks the sequence and is drawn: no raw byte above 127
      // ever reaches a UTF-8 terminal.
      {"\x1b[1\xb3"s + "A", "\x1b[1\u2502A"},
      {"\x1b\xdb", "\x1b\u2588"},
      // Cancel ends a sequence on the terminal, and so here.
      {"\x1b[1\x18\x03", "\x1b[1\x18\u2665"},
      // An ESC inside a sequence starts a new one.
      {"\x1b[1\x1b[0m\x03", "\x1b[1\x1b[0m\u2665"},
  };
  for (const Case& c : cases) {
    Utf8Fixture f;
    f.Send(c.door_sends);
    EXPECT_EQ(f.memory->sent, c.caller_gets) << "sent " << ::testing::PrintToString(c.door_sends);
    // The same bytes as one run: the same for the caller.
    Utf8Fixture run;
    EXPECT_EQ(run.line->SendBytes(c.door_sends), c.door_sends.size());
    EXPECT_EQ(run.memory->sent, c.caller_gets)
        << "sent as a run " << ::testing::PrintToString(c.door_sends);
  }
}

// A memory line that takes `budget` more bytes and then none, and counts
// the runs it is handed.
class BudgetLine : public MemoryLine {
 public:
  size_t SendBytes(std::string_view bytes) override {
    ++runs;
    return MemoryLine::SendBytes(bytes);
  }
  bool SendByte(uint8_t byte) override {
    if (budget == 0) return false;
    --budget;
    return MemoryLine::SendByte(byte);
  }
  size_t budget = SIZE_MAX;
  int runs = 0;
};

struct BudgetFixture {
  BudgetFixture() {
    auto owned = std::make_unique<BudgetLine>();
    memory = owned.get();
    line = MakeUtf8Line(std::move(owned));
  }
  BudgetLine* memory = nullptr;
  std::unique_ptr<CallerLine> line;
};

TEST(Utf8Line, ALineOfArtGoesToTheLineInOneRun) {
  BudgetFixture f;
  const std::string art = "\x1b[1;33m\xdb\xdb\xb1 ok\x1b[0m\r\n";
  EXPECT_EQ(f.line->SendBytes(art), art.size());
  EXPECT_EQ(f.memory->runs, 1);
  EXPECT_EQ(f.memory->sent, "\x1b[1;33m\u2588\u2588\u2592 ok\x1b[0m\r\n");
}

TEST(Utf8Line, ARunCutShortResumesWhereTheCallersTerminalStands) {
  struct Case {
    const char* what;
    std::string first;  // sent as a run with `budget` bytes of room
    size_t budget;
    size_t taken;        // what the run says went
    std::string then;    // sent as a run afterwards, room enough
    std::string caller;  // everything the caller got
  };
  const std::vector<Case> cases = {
      // Half a glyph went: the glyph goes again whole, and after it the
      // sequence and the glyph as ever.
      {"in a glyph", "ab\xdb\x1b[5m\xdb", 3, 2, "\xdb\x1b[5m\xdb", "ab\xe2\u2588\x1b[5m\u2588"},
      // The terminal is inside a sequence: a control there stays a control,
      // where in text it would be its glyph.
      {"in a sequence", "\x1b[\x03m", 2, 2, "\x03m\x03", "\x1b[\x03m\u2665"},
      {"in text", "ab\x03", 2, 2, "\x03", "ab\u2665"},
      {"nothing taken", "\xdb", 0, 0, "\xdb", "\u2588"},
  };
  for (const Case& c : cases) {
    BudgetFixture f;
    f.memory->budget = c.budget;
    EXPECT_EQ(f.line->SendBytes(c.first), c.taken) << c.what;
    f.memory->budget = SIZE_MAX;
    EXPECT_EQ(f.line->SendBytes(c.then), c.then.size()) << c.what;
    EXPECT_EQ(f.memory->sent, c.caller) << c.what;
  }
}

TEST(Utf8Line, SendReportsNoCarrierAndSendsNothingThen) {
  Utf8Fixture f;
  f.memory->SetCarrierMode(1);
  EXPECT_TRUE(f.line->SendByte(0xB3));
  f.memory->carrier = false;
  EXPECT_FALSE(f.line->SendByte(0xB3));
  EXPECT_FALSE(f.line->SendByte('A'));
  EXPECT_EQ(f.memory->sent, "\u2502");
  // Carrier mode 0: sends go out regardless.
  f.line->SetCarrierMode(0);
  EXPECT_TRUE(f.line->SendByte(0x03));
  EXPECT_EQ(f.memory->sent, "\u2502\u2665");
}

TEST(Utf8Line, FailedEscapeDoesNotStartASequence) {
  // The caller's terminal never saw the ESC, so the heart after it is text.
  Utf8Fixture f;
  f.memory->send_failures = 1;
  EXPECT_FALSE(f.line->SendByte(0x1B));
  EXPECT_TRUE(f.line->SendByte(0x03));
  EXPECT_EQ(f.memory->sent, "\u2665");
}

TEST(Utf8Line, SendStopsAtTheFirstFailedByteOfAGlyph) {
  Utf8Fixture f;
  f.memory->send_failures = 1;
  EXPECT_FALSE(f.line->SendByte(0xB3));
  EXPECT_EQ(f.memory->sent, "");
  EXPECT_TRUE(f.line->SendByte(0xB3));
  EXPECT_EQ(f.memory->sent, "\u2502");
}

// --- What the door reads -----------------------------------------------------

TEST(Utf8Line, AsciiComesInUnchanged) {
  Utf8Fixture f;
  std::string ascii;
  for (int byte = 0; byte < 128; ++byte) ascii += static_cast<char>(byte);
  f.memory->Type(ascii);
  EXPECT_EQ(f.ReadAll(), ascii);
}

TEST(Utf8Line, TypedCharactersBecomeTheirCodePageBytes) {
  struct Case {
    std::string typed;
    std::string door_reads;
  };
  const Case cases[] = {
      {"\u00e9", "\x82"},            // e acute
      {"\u2665", "\x03"},            // heart
      {"\u2502", "\xb3"},            // box line
      {"\u00a0", "\xff"},            // no-break space
      {"\u2302", "\x7f"},            // house
      {"a\u00fcb", "a\x81"s + "b"},  // inside a word
      {"\u20ac", ""},                // euro sign: no glyph on the PC, dropped
      {"\U0001F600x", "x"},          // four bytes, no glyph: dropped whole
      {"\u00c4\u00d6\u00dc", "\x8e\x99\x9a"},
  };
  for (const Case& c : cases) {
    Utf8Fixture f;
    f.memory->Type(c.typed);
    EXPECT_EQ(f.ReadAll(), c.door_reads) << "typed " << ::testing::PrintToString(c.typed);
  }
}

TEST(Utf8Line, InvalidAndOverlongBytesAreDroppedAndWhatFollowsArrives) {
  const std::string cases[] = {
      "\x80",              // continuation byte on its own
      "\xbf\xbf",          // two of them
      "\xc0\xa0",          // overlong blank
      "\xc1\xbf",          // overlong DEL
      "\xe0\x80\xa0",      // overlong three-byte form
      "\xed\xa0\x80",      // a surrogate
      "\xf0\x80\x80\xa0",  // overlong four-byte form
      "\xf4\x90\x80\x80",  // past U+10FFFF
      "\xf5\x80\x80\x80",  // lead byte that starts nothing
      "\xfe",
      "\xff",
      "\xc3",          // a lead cut off by the next character
      "\xe2\x94",      // two of three bytes, then the next character
      "\xf0\x9f\x98",  // three of four
  };
  for (const std::string& bad : cases) {
    Utf8Fixture f;
    f.memory->Type(bad + "x\u00e9y");
    EXPECT_EQ(f.ReadAll(), "x\x82y") << "typed " << ::testing::PrintToString(bad);
  }
}

TEST(Utf8Line, CharacterSplitAcrossReadsIsCompletedWhenItsBytesArrive) {
  Utf8Fixture f;
  f.memory->Type("\xe2");
  EXPECT_FALSE(f.line->DataWaiting());
  f.memory->Type("\x94");
  EXPECT_FALSE(f.line->DataWaiting());
  f.memory->Type("\x82");
  ASSERT_TRUE(f.line->DataWaiting());
  EXPECT_EQ(f.line->ReadByte(), 0xB3);
  EXPECT_FALSE(f.line->DataWaiting());

  // Two bytes in two reads.
  f.memory->Type("\xc3");
  EXPECT_FALSE(f.line->DataWaiting());
  f.memory->Type("\xbc");
  EXPECT_EQ(f.ReadAll(), "\x81");

  // Four bytes one at a time: held to the end, then dropped (no PC glyph),
  // and the next key is not lost with it.
  for (char c : "\U0001F600"s) {
    f.memory->Type(std::string(1, c));
    EXPECT_FALSE(f.line->DataWaiting());
  }
  f.memory->Type("y");
  EXPECT_EQ(f.ReadAll(), "y");
}

TEST(Utf8Line, UnfinishedCharacterDoesNotHoldBackTheNextKey) {
  Utf8Fixture f;
  f.memory->Type("\xe2\x94");
  EXPECT_FALSE(f.line->DataWaiting());
  // The caller gives up on it and presses Enter.
  f.memory->Type("\r");
  ASSERT_TRUE(f.line->DataWaiting());
  EXPECT_EQ(f.line->ReadByte(), '\r');
  EXPECT_FALSE(f.line->DataWaiting());
}

TEST(Utf8Line, ReadWithNothingWaitingGivesZero) {
  Utf8Fixture f;
  EXPECT_EQ(f.line->ReadByte(), 0);
  f.memory->Type("\xe2");
  EXPECT_EQ(f.line->ReadByte(), 0);
}

TEST(Utf8Line, FloodOfUndecodableBytesIsTakenInBoundedPolls) {
  Utf8Fixture f;
  f.memory->Type(std::string(5000, '\xff') + "A");
  int polls = 1;
  while (!f.line->DataWaiting()) {
    // Each empty poll must have left the rest in the line for the next one.
    ASSERT_FALSE(f.memory->input.empty());
    ASSERT_LT(++polls, 100);
  }
  EXPECT_GT(polls, 1);
  EXPECT_EQ(f.line->ReadByte(), 'A');
}

TEST(Utf8Line, EveryByteComesBackFromItsOwnUtf8) {
  // All of 32-255 in one stream, as the door would send a screen of art.
  Utf8Fixture out;
  std::string bytes;
  for (int byte = 32; byte < 256; ++byte) bytes += static_cast<char>(byte);
  out.Send(bytes);
  Utf8Fixture in;
  in.memory->Type(out.memory->sent);
  EXPECT_EQ(in.ReadAll(), bytes);

  // And the low range byte by byte, controls and glyphs alike.
  for (int byte = 0; byte < 32; ++byte) {
    Utf8Fixture one_out;
    one_out.Send(std::string(1, static_cast<char>(byte)));
    Utf8Fixture one_in;
    one_in.memory->Type(one_out.memory->sent);
    EXPECT_EQ(one_in.ReadAll(), std::string(1, static_cast<char>(byte))) << "byte " << Hex(byte);
  }
}

// --- Everything else passes through ------------------------------------------

TEST(Utf8Line, LineOperationsReachTheWrappedLine) {
  Utf8Fixture f;
  EXPECT_EQ(
      f.line->OpenPort({.port = 2, .data_bits = 7, .parity = 2, .speed = 57600, .flow_control = 2})
          .failure,
      "");
  EXPECT_TRUE(f.memory->open);
  EXPECT_EQ(f.memory->opened_port, 2);
  EXPECT_EQ(f.memory->opened_speed, 57600);
  EXPECT_EQ(f.memory->opened_data_bits, 7);
  EXPECT_EQ(f.memory->opened_parity, 2);
  EXPECT_EQ(f.memory->opened_flow, 2);

  f.line->SetCarrierMode(1);
  EXPECT_EQ(f.memory->carrier_mode, 1);
  f.line->SetDtr(0);
  EXPECT_FALSE(f.memory->dtr);
  f.line->SetDtr(1);
  EXPECT_TRUE(f.memory->dtr);
  EXPECT_EQ(f.memory->dtr_changes, 2);

  EXPECT_FALSE(f.line->CarrierLost());
  EXPECT_EQ(f.line->ModemStatus(), 0x80);
  f.memory->carrier = false;
  EXPECT_TRUE(f.line->CarrierLost());
  EXPECT_EQ(f.line->ModemStatus(), 0);
  EXPECT_EQ(f.line->WaitFd(), -1);
  f.line->Flush();

  f.line->ClosePort();
  EXPECT_TRUE(f.memory->closed);
  EXPECT_FALSE(f.memory->open);

  auto owned = std::make_unique<MemoryLine>();
  owned->open_error = "/dev/ttyS9: No such file or directory";
  EXPECT_EQ(MakeUtf8Line(std::move(owned))->OpenPort({.port = 1, .speed = 38400}).failure,
            "/dev/ttyS9: No such file or directory");
}

TEST(Utf8Line, ReopenedLineStartsOutsideAnySequence) {
  Utf8Fixture f;
  f.Send("\x1b[1");  // cut off by the close
  f.line->ClosePort();
  f.line->OpenPort({.port = 1, .speed = 38400});
  f.memory->sent.clear();
  f.Send("\x03");
  EXPECT_EQ(f.memory->sent, "\u2665");
}

// --- The sysop's setting -------------------------------------------------------

class CharsetSetting : public ::testing::Test {
 protected:
  CharsetSetting() {
    if (const char* v = std::getenv("DOOR_CHARSET")) saved_ = v;
  }
  ~CharsetSetting() override {
    if (saved_) {
      setenv("DOOR_CHARSET", saved_->c_str(), 1);
    } else {
      unsetenv("DOOR_CHARSET");
    }
  }
  std::optional<std::string> saved_;
};

TEST_F(CharsetSetting, Utf8IsAskedForByEitherSpellingInAnyCase) {
  struct Case {
    const char* value;  // nullptr: unset
    bool wanted;
  };
  const Case cases[] = {
      {nullptr, false},  {"", false},      {"utf8", true},   {"UTF8", true},
      {"utf-8", true},   {"UTF-8", true},  {"Utf-8", true},  {"utf", false},
      {"utf-88", false}, {"utf8 ", false}, {"cp437", false}, {"utf16", false},
  };
  for (const Case& c : cases) {
    if (c.value) {
      setenv("DOOR_CHARSET", c.value, 1);
    } else {
      unsetenv("DOOR_CHARSET");
    }
    EXPECT_EQ(Utf8CallerWanted(), c.wanted) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace door::platform
