// The board display over any board file (a sysop's hand edit, a disk that
// filled up): every line the file holds goes to the caller as one line, and
// the display neither crashes nor waits for anybody, and nothing planted in
// a line acts on the caller's terminal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board_file.h"
#include "door/platform/machine.h"
#include "fuzz/fuzz_call.h"

namespace {

// How many lines the display shows: CR LF, LF alone and CR alone each end a
// line, a last line may lack its end, and a board is shown this far only.
size_t ShownLines(const std::string& bytes) {
  constexpr size_t kMaxShownLines = 10000;
  size_t lines = 0;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      ++lines;
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < bytes.size()) ++lines;
  return lines < kMaxShownLines ? lines : kMaxShownLines;
}

// Nothing in the lines acts on the caller's terminal: the only ESC begins a
// CSI (the colours, the kept cursor moves), and the only other control
// bytes are the line ends and a backspace.
bool OnlyDrawing(const std::string& sent) {
  for (size_t i = 0; i < sent.size(); ++i) {
    const auto byte = static_cast<uint8_t>(sent[i]);
    if (byte == 0x1b && (i + 1 >= sent.size() || sent[i + 1] != '[')) return false;
    if (byte < 0x20 && byte != 0x1b && byte != '\r' && byte != '\n' && byte != '\b') return false;
  }
  return true;
}

size_t LineEnds(const std::string& sent) {
  size_t count = 0;
  for (size_t at = sent.find("\r\n"); at != std::string::npos; at = sent.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zindo_fuzz::Call call;
  const std::string board = zindo_fuzz::Bytes(data, size);
  call.dir.Write("ZINDO.DAT", board);
  // One line of art above and below: each ends with one CR LF.
  call.dir.Write("TOP.ANS", "top");
  call.dir.Write("BOT.ANS", "bottom");
  FUZZ_CHECK(call.Run([] { board::ShowBoard("zindo.dat"); }) == zindo_fuzz::End::kReturned);
  // A board line holds no line end of its own, so the caller gets exactly
  // one per board line besides the art's two.
  FUZZ_CHECK(LineEnds(call.machine.line.sent) == ShownLines(board) + 2);
  FUZZ_CHECK(OnlyDrawing(call.machine.line.sent));
  auto& screen = door::platform::Screen();
  FUZZ_CHECK(screen.Row() >= 1 && screen.Row() <= 24);
  FUZZ_CHECK(screen.Col() >= 1 && screen.Col() <= 80);
  return 0;
}
