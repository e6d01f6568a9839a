// Settings text of the `key = value` kind, under [section] headings, as
// sysops write door settings by hand. Pure: parses lines it is given (the
// file is read by text_lines.h, bounded) and judges no value; what a key
// means is the door's own business.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace door {

// One `key = value` line. Section and key are in lower case (a sysop's
// `[Network]` and `Address` mean the same); the value keeps its case, with
// the blanks and tabs around it gone.
struct IniEntry {
  size_t line = 0;  // 1-based
  std::string section;
  std::string key;
  std::string value;
};

// A line that is neither a heading, a setting, a comment nor blank, or a
// setting before any heading: `what` says what was expected.
struct IniProblem {
  size_t line = 0;
  std::string what;
};

struct IniText {
  std::vector<IniEntry> entries;  // in file order
  // Every heading in file order, with its line, so a door can name the
  // line of a section it refuses.
  std::vector<IniEntry> sections;  // key and value empty
  std::vector<IniProblem> problems;
};

// Lines whose first non-blank character is `#` or `;` are comments. A `#`
// later in a line is part of the value: passwords and paths may hold one.
IniText ParseIni(const std::vector<std::string>& lines);

}  // namespace door
