// The board's whole entry dialogue fed any bytes a caller may send, the
// caller hanging up when the input runs out: a line that is saved holds its
// colour code and then only characters of the board's text set, no
// forbidden word gets in, and the board always holds ten CR LF lines, the
// new one on top, or is left exactly as it was.
//
// The input: byte 0 says whether a forbidden-word list is there (bit 0) and
// whether the board already holds ten posts (bit 1); the rest is what the
// caller types.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "board/board_file.h"
#include "board/entry.h"
#include "board/line_rules.h"
#include "board/startup.h"
#include "door/input/prompt.h"
#include "fuzz/fuzz_call.h"

namespace {

constexpr const char* kCodeCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[";

std::string TenPosts() {
  std::string board;
  for (int i = 0; i < 10; ++i)
    board += "\x03" + std::to_string(i) + "post " + std::to_string(i) + "\r\n";
  return board;
}

// What the board holds after a save: the stored line, then the first nine
// lines of the board before it, each with its CR LF.
std::optional<std::string> BoardAfterSave(const std::string& stored, const std::string& before) {
  std::string expected = stored + "\r\n";
  size_t at = 0;
  for (int i = 0; i < 9; ++i) {
    size_t end = before.find("\r\n", at);
    if (end == std::string::npos) return std::nullopt;
    expected += before.substr(at, end + 2 - at);
    at = end + 2;
  }
  return expected;
}

void CheckTenLines(const std::string& board) {
  size_t lines = 0;
  size_t at = 0;
  while (at < board.size()) {
    size_t end = board.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos);
    FUZZ_CHECK(board.substr(at, end - at).find_first_of("\r\n") == std::string::npos);
    ++lines;
    at = end + 2;
  }
  FUZZ_CHECK(lines == 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool word_list = (data[0] & 1) != 0;
  const bool full_board = (data[0] & 2) != 0;

  zindo_fuzz::Call call;
  if (word_list) call.dir.Write("Bad.wrd", "dog\r\ncat\r\n");
  if (full_board) call.dir.Write("ZINDO.DAT", TenPosts());
  FUZZ_CHECK(call.Run([] { board::EnsureBoardFile(); }) == zindo_fuzz::End::kReturned);
  const std::string before = call.dir.Read("ZINDO.DAT");
  CheckTenLines(before);

  call.Type(data + 1, size - 1);
  std::optional<std::string> stored;
  const auto ended = call.Run([&] { stored = board::EnterOneLiner(); });
  if (ended != zindo_fuzz::End::kReturned || !stored) {
    // Hung up, or an empty line: the board is as it was.
    FUZZ_CHECK(call.dir.Read("ZINDO.DAT") == before);
    return 0;
  }

  const std::string& line = *stored;
  FUZZ_CHECK(line.size() >= 3 && line.size() <= 2 + 78);
  FUZZ_CHECK(line[0] == '\x03');
  FUZZ_CHECK(std::string(kCodeCharacters).find(line[1]) != std::string::npos);
  const std::string text = line.substr(2);
  for (char c : text) FUZZ_CHECK(board::IsTextCharacter(c));
  if (word_list) {
    const std::string upper = board::UpperAscii(text);
    FUZZ_CHECK(upper.find("DOG") == std::string::npos && upper.find("CAT") == std::string::npos);
  }

  FUZZ_CHECK(call.Run([&] { board::SaveBoard(line); }) == zindo_fuzz::End::kReturned);
  const std::string after = call.dir.Read("ZINDO.DAT");
  CheckTenLines(after);
  FUZZ_CHECK(after == BoardAfterSave(line, before));
  return 0;
}
