/*
 * Sorts lines into headings, settings and problems in one forward pass. Each good heading sets the
 * section that later settings are stored under, so the order of the lines matters. A line that
 * fits nothing is recorded with its number and the pass goes on, so one call reports every such
 * line.
 */
#include "door/session/ini_text.h"

#include <string_view>

#include "door/codec/ascii.h"

namespace door {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

IniText ParseIni(const std::vector<std::string>& lines) {
  IniText ini;
  std::string section;
  // Separate from `section`, which may be empty under a heading: "[ ]" has three characters,
  // passes the size test and trims to nothing, yet settings may follow it.
  bool in_section = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t number = i + 1;
    const std::string_view line = Trim(lines[i]);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) {
        ini.problems.push_back({number, "expected a heading such as [network]"});
        continue;
      }
      section = codec::LowerAscii(std::string(Trim(line.substr(1, line.size() - 2))));
      in_section = true;
      ini.sections.push_back({number, section, {}, {}});
      continue;
    }
    // The first = splits the line, so password = pa#ss=w keeps pa#ss=w whole.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      ini.problems.push_back({number, "expected key = value"});
      continue;
    }
    const std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) {
      ini.problems.push_back({number, "expected a key before ="});
      continue;
    }
    if (!in_section) {
      ini.problems.push_back({number, "a setting before any [section]"});
      continue;
    }
    ini.entries.push_back({number, section, codec::LowerAscii(std::string(key)),
                           std::string(Trim(line.substr(equals + 1)))});
  }
  return ini;
}

}  // namespace door
