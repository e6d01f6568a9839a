// Outside text made fit for a caller's terminal, over any bytes: nothing is
// added, a second pass changes nothing, and what is left holds no control
// byte but Ctrl-C, BS, LF and CR, and no ESC but a code character's or one
// that begins an SGR or a cursor move.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/session/terminal_controls.h"
#include "fuzz/fuzz_call.h"

namespace {

// Where the CSI at `at` (its ESC) ends, just past its final byte, if it is
// one that only draws; 0 otherwise.
size_t DrawingCsiEnd(std::string_view text, size_t at) {
  if (at + 1 >= text.size() || text[at + 1] != '[') return 0;
  size_t end = at + 2;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
  if (end >= text.size()) return 0;
  const std::string_view finals = end == at + 2 ? "mABCDHfsu" : "mABCDHf";
  return finals.find(text[end]) == std::string_view::npos ? 0 : end + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zindo_fuzz::Bytes(data, size);
  const std::string kept = door::StripTerminalControls(bytes);
  FUZZ_CHECK(kept.size() <= bytes.size());
  FUZZ_CHECK(door::StripTerminalControls(kept) == kept);
  for (size_t at = 0; at < kept.size();) {
    const auto byte = static_cast<uint8_t>(kept[at]);
    if (byte == 0x03) {
      at += 2;  // the code character is never sent, whatever it is
    } else if (byte == 0x1b) {
      const size_t end = DrawingCsiEnd(kept, at);
      FUZZ_CHECK(end != 0);
      at = end;
    } else {
      FUZZ_CHECK(byte >= 0x20 || byte == '\b' || byte == '\n' || byte == '\r');
      ++at;
    }
  }
  return 0;
}
