// What the board takes from other BBSes and from its own side files, over
// any bytes: a network post (its body split at every line end, its fields
// in any form), the settings file and ZINDO.WHO. None crashes; a post's
// line is bounded and carries nothing but the colour codes the board makes,
// and a line shown with its author fits the columns the board centres in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board_authors.h"
#include "board/board_network.h"
#include "board/board_settings.h"
#include "board/ibol.h"
#include "board/line_rules.h"
#include "door/codec/coded_text.h"
#include "door/session/ini_text.h"
#include "fuzz/fuzz_call.h"

namespace {

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (char c : bytes) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zindo_fuzz::Bytes(data, size);
  const std::vector<std::string> lines = Lines(bytes);

  // The subject and To a post has, then the bytes as its body.
  const board::IbolRead read = board::ReadIbolPost({"IBBS1LINE", "x", "InterBBS Oneliner", lines});
  if (read.skip == board::IbolSkip::kNone) {
    const std::string line = board::BoardLineOf(read.post);
    FUZZ_CHECK(door::codec::StripCodes(line).size() <= board::kLineChars);
    for (size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (c == 0x03) {
        ++i;  // a colour code the conversion made
        continue;
      }
      FUZZ_CHECK(c >= 0x20 && c != 0x7f);
    }
    const board::LineAuthor by{read.post.author, read.post.source, "", "1:2/3 00000001"};
    const std::string shown = board::WithAuthor(line, by);
    FUZZ_CHECK(door::codec::StripCodes(shown).size() <= board::kShownColumns);
    FUZZ_CHECK(read.post.author.size() <= board::kIbolAuthorChars);
  }

  const board::BoardSettings settings = board::SettingsFromIni(door::ParseIni(lines), "ZINDO.INI");
  FUZZ_CHECK(!settings.network || settings.problems.empty());
  FUZZ_CHECK(settings.net.password.size() <= 8);

  const std::vector<board::AuthoredLine> records = board::ReadAuthors(lines);
  FUZZ_CHECK(records.size() <= board::kMostRecords);
  const std::vector<board::LineAuthor> authors = board::MatchAuthors(lines, records);
  FUZZ_CHECK(authors.size() == lines.size());
  return 0;
}
