// The interpreter's shortcuts against its long way: art fed in pieces of any
// size through AnsiText and AnsiChar, which draw plain text, whole runs of
// glyphs and whole colour sequences at once and collect parameter digits
// without the full state machine, must leave the screen and the state
// exactly as feeding every byte through AnsiStep does. Checked after every
// piece, so a difference that later bytes would hide is caught; the long
// pieces hold whole colour sequences and runs, the short ones cut them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/codec/screen.h"
#include "door/output/ansi_emulator.h"
#include "fuzz/fuzz_call.h"

namespace {

using door::codec::LocalScreen;

void SetUp(LocalScreen& screen, bool status_line) {
  if (!status_line) return;
  screen.SetTextArea(1, 24);
  screen.Locate(25, 1);
  screen.Write("STATUS LINE");
  screen.Locate(1, 1);
}

void ExpectSame(const LocalScreen& fast, const LocalScreen& slow, const door::AnsiState& fast_state,
                const door::AnsiState& slow_state) {
  FUZZ_CHECK(fast.frame() == slow.frame());
  FUZZ_CHECK(fast.Fore() == slow.Fore() && fast.Back() == slow.Back());
  FUZZ_CHECK(fast.Bells() == slow.Bells());
  FUZZ_CHECK(fast.TextTop() == slow.TextTop() && fast.TextBottom() == slow.TextBottom());
  FUZZ_CHECK(fast_state == slow_state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte: whether the status line is up (bit 0), and the pieces'
  // sizes (the rest, as a seed). The art follows.
  const bool status_line = (data[0] & 1) != 0;
  uint32_t seed = data[0] >> 1;
  const std::string_view art(reinterpret_cast<const char*>(data + 1), size - 1);

  LocalScreen fast;
  LocalScreen slow;
  SetUp(fast, status_line);
  SetUp(slow, status_line);
  door::AnsiState fast_state;
  door::AnsiState slow_state;

  size_t at = 0;
  while (at < art.size()) {
    seed = seed * 1103515245u + 12345u;
    // Mostly short pieces, where the shortcuts start and stop; now and then
    // a long one; and single bytes through AnsiChar.
    const uint32_t pick = (seed >> 16) % 16;
    size_t length = pick < 12 ? pick + 1 : pick < 15 ? 64 + (seed >> 20) % 200 : 1;
    if (length > art.size() - at) length = art.size() - at;
    const std::string_view piece = art.substr(at, length);
    if (pick == 15) {
      door::AnsiChar(fast_state, fast, status_line, piece[0]);
    } else {
      door::AnsiText(fast_state, fast, status_line, piece);
    }
    for (char c : piece) door::AnsiStep(slow_state, slow, status_line, c);
    ExpectSame(fast, slow, fast_state, slow_state);
    at += length;
  }
  return 0;
}
