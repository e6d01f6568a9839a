#include "door/output/language_text.h"

#include <cstddef>
#include <vector>

#include "door/output/print_line.h"
#include "door/output/text_output.h"
#include "door/platform/global_reset.h"
#include "door/platform/machine.h"
#include "door/session/door_shutdown.h"
#include "door/session/file_exists.h"
#include "door/session/leading_number.h"
#include "door/session/text_lines.h"

namespace door {
namespace {

constexpr const char* kLanguageFile = "LINER.LAN";
constexpr char kSectionMark = '~';

// A language file holds a door's texts: a few hundred lines, each a screen
// line with its colour codes. These bounds are far beyond any such file and
// keep a runaway or binary file under the name to about 10 MB of reading,
// instead of whatever the disk holds.
constexpr size_t kMostLanguageLines = 10000;
constexpr size_t kMostLanguageLineBytes = 1024;

// The text being split and where the next search starts, counted from 1.
// The position is as wide as a text can be, so a split of a text longer than
// 32767 bytes still moves on and ends.
std::string WordText;
size_t WordPos = 1;
const platform::GlobalReset word_reset(
    "WordText and WordPos",
    [] {
      WordText.clear();
      WordPos = 1;
    },
    WordText, WordPos);

bool StartsSection(const std::string& line) {
  return !line.empty() && line[0] == kSectionMark;
}

// The number on a section's header line: the decimal number right after the
// mark, 0 when there is none. "~2 Welcome" is section 2. A fraction or a
// number beyond 16 bits matches no section at all.
bool IsSection(const std::string& line, int16_t section) {
  return LeadingNumber(line.substr(1)) == static_cast<double>(section);
}

bool IsDelimiter(char c, const std::string& delimiters) {
  return delimiters.find(c) != std::string::npos;
}

}  // namespace

void ShowLanguageText(int16_t section) {
  if (FileExists(kLanguageFile) == 0) {
    // For the sysop only: a door without its texts is a fault of the setup.
    platform::Screen().Write("No language file found.");
    platform::Screen().NewLine();
    DoorShutdown();
  }
  const std::vector<std::string> lines =
      ReadTextLines(kLanguageFile, kMostLanguageLines, kMostLanguageLineBytes);
  // Lines before the first header belong to no section and are never shown;
  // the section's text runs to the next header or the end of the file.
  size_t i = 0;
  while (i < lines.size() && !(StartsSection(lines[i]) && IsSection(lines[i], section))) ++i;
  for (++i; i < lines.size() && !StartsSection(lines[i]); ++i) PrintLine(lines[i], 0, 1);
}

std::string NextWord(const std::string& text, const std::string& delimiters) {
  if (!text.empty()) {
    WordText = text;
    WordPos = 1;
  }
  size_t i = WordPos;
  while (i <= WordText.size() && IsDelimiter(WordText[i - 1], delimiters)) ++i;
  // Past the end: no more words, and the position stays where it was.
  if (i > WordText.size()) return std::string();
  size_t j = i;
  while (j <= WordText.size() && !IsDelimiter(WordText[j - 1], delimiters)) ++j;
  // The delimiter that ended the word is left for the next call to skip.
  WordPos = j;
  return WordText.substr(i - 1, j - i);
}

}  // namespace door
