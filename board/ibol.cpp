#include "board/ibol.h"

#include <algorithm>
#include <array>

#include "board/line_rules.h"
#include "door/codec/ascii.h"
#include "door/codec/coded_text.h"
#include "door/codec/decimal.h"
#include "door/output/colors.h"
#include "door/session/trim_text.h"

namespace board {
namespace {

using door::codec::EqualIgnoringAsciiCase;

using door::codec::kColorCode;
constexpr char kEscape = '\x1b';
constexpr char kBell = '\x07';
constexpr char kTab = '\x09';
constexpr char kDelete = '\x7f';
constexpr char kKludge = '\x01';
constexpr char kWwivControl = '\x04';  // a WWIV control line: 0x04, a digit, the line

constexpr std::string_view kAuthorKey = "Author:";
constexpr std::string_view kSourceKey = "Source:";
constexpr std::string_view kOnelinerKey = "Oneliner:";
constexpr std::string_view kLastCallersFrom = "ibbslastcall";
constexpr std::string_view kLastCallersSubject = "ibbslastcall-data";

// The PC's sixteen text colours as the VGA draws them, for "nearest".
struct Rgb {
  int r, g, b;
};
constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0, 0, 0},        //  0 black
    {0, 0, 170},      //  1 blue
    {0, 170, 0},      //  2 green
    {0, 170, 170},    //  3 cyan
    {170, 0, 0},      //  4 red
    {170, 0, 170},    //  5 magenta
    {170, 85, 0},     //  6 brown
    {170, 170, 170},  //  7 grey
    {85, 85, 85},     //  8 dark grey
    {85, 85, 255},    //  9 light blue
    {85, 255, 85},    // 10 light green
    {85, 255, 255},   // 11 light cyan
    {255, 85, 85},    // 12 light red
    {255, 85, 255},   // 13 light magenta
    {255, 255, 85},   // 14 yellow
    {255, 255, 255},  // 15 white
}};

constexpr int kColorNumbers = 37;  // the board's colours 0-36
constexpr int16_t kBlink = 16;     // a foreground of 16-31 blinks

int SquaredDistance(int16_t a, int16_t b) {
  const Rgb& x = kVgaPalette[static_cast<size_t>(a)];
  const Rgb& y = kVgaPalette[static_cast<size_t>(b)];
  return (x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b);
}

// The pipe code at the start of `text` (0-23), or -1 when it holds none.
int PipeCodeAt(std::string_view text) {
  if (text.size() < 3 || text[0] != '|' || !door::codec::IsDecimalDigit(text[1]) ||
      !door::codec::IsDecimalDigit(text[2]))
    return -1;
  const int value = (text[1] - '0') * 10 + (text[2] - '0');
  return value <= 23 ? value : -1;
}
constexpr size_t kPipeCodeBytes = 3;

// How many bytes of `text`, which starts with ESC, one escape sequence
// takes. A sequence cut short by the end of the text takes the rest.
size_t EscapeSequenceLength(std::string_view text) {
  if (text.size() < 2) return text.size();
  const unsigned char second = static_cast<unsigned char>(text[1]);
  size_t i = 2;
  if (second == '[') {
    // CSI: parameters, intermediates, one final byte; any other byte ends
    // the sequence before it and stays text.
    while (i < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c <= 0x3f) {
        ++i;
      } else {
        return c >= 0x40 && c <= 0x7e ? i + 1 : i;
      }
    }
    return i;
  }
  if (second == ']' || second == 'P' || second == 'X' || second == '^' || second == '_') {
    // A control string: to BEL or ESC \ (or the end of the text).
    for (; i < text.size(); ++i) {
      if (text[i] == kBell) return i + 1;
      if (text[i] == kEscape) return i + 1 < text.size() && text[i + 1] == '\\' ? i + 2 : i;
    }
    return i;
  }
  if (second >= 0x20 && second <= 0x2f) {
    // Intermediates, then a final byte.
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2f) ++i;
    return i < text.size() && text[i] >= 0x30 && text[i] <= 0x7e ? i + 1 : i;
  }
  if (second >= 0x30 && second <= 0x7e) return 2;
  return 1;  // ESC before a control byte or a glyph: only the ESC goes
}

// Network text without control bytes and escape sequences: the network is
// outside input, and only our own conversion may make Ctrl-C codes. A tab
// becomes a blank so words stay apart; bytes from 128 up are code page 437
// glyphs and stay.
std::string RemoveControls(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == kEscape) {
      i += EscapeSequenceLength(text.substr(i));
      continue;
    }
    if (c == kTab) {
      clean += ' ';
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != kDelete) {
      clean += c;
    }
    ++i;
  }
  return clean;
}

// Colour-coded text cut after `chars` characters that show, with the
// blanks that end it removed, and the codes in front of those blanks, which
// would colour nothing then.
std::string CutShownTrimmed(const std::string& coded, size_t chars) {
  std::string cut = CutShown(coded, chars);
  for (;;) {
    if (!cut.empty() && cut.back() == ' ') {
      cut.pop_back();
    } else if (cut.size() >= 2 && cut[cut.size() - 2] == kColorCode) {
      cut.resize(cut.size() - 2);
    } else {
      return cut;
    }
  }
}

// A text cut to `chars` bytes, the blanks that then end it removed.
std::string CutTrimmed(std::string text, size_t chars) {
  if (text.size() > chars) text.resize(chars);
  return door::TrimText(text);
}

// A value already cleaned of controls, pipe codes removed, cut, blanks
// around it removed.
std::string PlainField(std::string_view cleaned, size_t chars) {
  return CutTrimmed(door::TrimText(PipePlain(cleaned)), chars);
}

bool StartsWithKey(std::string_view line, std::string_view key) {
  return line.size() >= key.size() && EqualIgnoringAsciiCase(line.substr(0, key.size()), key);
}

bool SameField(const std::string& field, std::string_view value) {
  return EqualIgnoringAsciiCase(door::TrimText(field), value);
}

// The lines the tosser and the writer's software add after the message's
// own text: the fields end there.
bool EndsFields(std::string_view line) {
  return line == "---" || line.substr(0, 4) == "--- " || line.substr(0, 10) == " * Origin:" ||
         line.substr(0, 8) == "SEEN-BY:";
}

// The body's lines as one walk: each given line split again at CR, CR LF
// and LF, each piece cut at kIbolLineBytes, at most kIbolBodyLines pieces.
// `take` returns false to stop the walk.
template <typename Take>
void WalkBodyLines(const std::vector<std::string>& body, Take&& take) {
  size_t looked_at = 0;
  for (const std::string& given : body) {
    std::string_view rest = given;
    for (;;) {
      if (looked_at == kIbolBodyLines) return;
      ++looked_at;
      const size_t end = rest.find_first_of("\r\n");
      std::string_view line = rest.substr(0, end);
      if (!take(line.substr(0, kIbolLineBytes))) return;
      if (end == std::string_view::npos) break;
      const size_t next = rest.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
      rest.remove_prefix(next);
      if (rest.empty()) break;
    }
  }
}

// The fields as the body gives them, before cleaning.
struct RawFields {
  std::optional<std::string> author;
  std::optional<std::string> source;
  std::vector<std::string> oneliners;
};

RawFields FindFields(const std::vector<std::string>& body) {
  RawFields fields;
  size_t oneliner_lines = 0;
  WalkBodyLines(body, [&](std::string_view line) {
    if (EndsFields(line)) return false;
    if (!line.empty() && (line[0] == kKludge || line[0] == kWwivControl)) return true;
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return true;
    line.remove_prefix(first);
    if (StartsWithKey(line, kAuthorKey)) {
      if (!fields.author) fields.author = std::string(line.substr(kAuthorKey.size()));
    } else if (StartsWithKey(line, kSourceKey)) {
      if (!fields.source) fields.source = std::string(line.substr(kSourceKey.size()));
    } else if (StartsWithKey(line, kOnelinerKey)) {
      if (oneliner_lines < kIbolOneliners) {
        ++oneliner_lines;
        fields.oneliners.emplace_back(line.substr(kOnelinerKey.size()));
      }
    }
    return true;
  });
  return fields;
}

// A PC colour pair for pipe codes: foreground 0-15 (no blink), background 0-7.
struct PipePair {
  int16_t fore;
  int16_t back;
  bool operator==(const PipePair&) const = default;
};

PipePair PipePairOf(char code) {
  const door::ColorPairValue pair = door::ColorPair(door::ColorCodeNumber(code));
  return {static_cast<int16_t>(pair.fore % kBlink), pair.back};
}

std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string PipeCodes(PipePair pair) {
  return "|" + TwoDigits(pair.fore) + "|" + TwoDigits(pair.back + 16);
}

// The board line's text with its colour codes as pipe pairs, each in front
// of the first byte it colours, control bytes left out, blanks around it
// removed, at most kIbolTextChars bytes showing.
std::string BoardLineAsPipes(const std::string& board_line) {
  struct Cell {
    char byte;
    std::optional<PipePair> pair;
  };
  std::vector<Cell> cells;
  std::optional<PipePair> pair;
  // The display's walk: Ctrl-C and the one byte after it, whatever it is.
  door::codec::WalkCodedText(
      board_line,
      [&](std::string_view run) {
        for (char c : RemoveControls(run)) {
          if (cells.size() == kIbolTextChars) return;
          cells.push_back({c, pair});
        }
      },
      [&](char code) { pair = PipePairOf(code); });
  const auto shows = [](const Cell& cell) { return cell.byte != ' '; };
  const auto first = std::find_if(cells.begin(), cells.end(), shows);
  const auto last = std::find_if(cells.rbegin(), cells.rend(), shows).base();
  std::string text;
  std::optional<PipePair> written;
  for (auto cell = first; cell < last; ++cell) {
    if (cell->pair && cell->pair != written) {
      text += PipeCodes(*cell->pair);
      written = cell->pair;
    }
    text += cell->byte;
  }
  return text;
}

// Whether a cut before byte `at` of `text` would fall inside a pipe code.
bool InsidePipeCode(std::string_view text, size_t at) {
  for (size_t back = 1; back < kPipeCodeBytes && back <= at; ++back) {
    if (PipeCodeAt(text.substr(at - back)) >= 0) return true;
  }
  return false;
}

// The text as at most kIbolOneliners pieces of at most kIbolWrapChars
// bytes: broken at the last blank within the bound (the blanks there left
// out: readers join the pieces with one), else cut there, never inside a
// pipe code.
std::vector<std::string> WrapText(std::string_view text) {
  std::vector<std::string> pieces;
  while (!text.empty() && pieces.size() < kIbolOneliners) {
    if (text.size() <= kIbolWrapChars) {
      pieces.emplace_back(text);
      break;
    }
    size_t cut = text.find_last_of(' ', kIbolWrapChars);
    size_t next = cut;
    if (cut == std::string_view::npos || cut == 0) {
      cut = kIbolWrapChars;
      while (InsidePipeCode(text, cut)) --cut;
      next = cut;
    } else {
      while (cut > 0 && text[cut - 1] == ' ') --cut;
      next = text.find_first_not_of(' ', next);
      if (next == std::string_view::npos) next = text.size();
    }
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(next);
  }
  return pieces;
}

}  // namespace

const char* IbolSkipText(IbolSkip skip) {
  switch (skip) {
    case IbolSkip::kNone:
      return "a one-liner post";
    case IbolSkip::kLastCallers:
      return "an inter-BBS last-callers record";
    case IbolSkip::kOtherSubject:
      return "not a one-liner post (another subject)";
    case IbolSkip::kOtherTo:
      return "a one-liner subject sent to someone other than IBBS1LINE";
    case IbolSkip::kNoAuthor:
      return "a post without an author";
    case IbolSkip::kNoSource:
      return "a post without a source BBS";
    case IbolSkip::kNoText:
      return "a post without one-liner text";
  }
  return "unknown";
}

IbolRead ReadIbolPost(const IbolMessage& message) {
  const auto skipped = [](IbolSkip skip) { return IbolRead{skip, {}}; };
  if (SameField(message.from, kLastCallersFrom) ||
      SameField(message.subject, kLastCallersSubject)) {
    return skipped(IbolSkip::kLastCallers);
  }
  if (!SameField(message.subject, kIbolSubject)) return skipped(IbolSkip::kOtherSubject);
  if (!SameField(message.to, kIbolTo)) return skipped(IbolSkip::kOtherTo);

  const RawFields fields = FindFields(message.body);
  IbolRead read;
  IbolPost& post = read.post;
  post.author = PlainField(RemoveControls(fields.author.value_or("")), kIbolAuthorChars);
  if (post.author.empty()) return skipped(IbolSkip::kNoAuthor);
  const std::string source = door::TrimText(RemoveControls(fields.source.value_or("")));
  post.source = PlainField(source, kIbolSourceChars);
  if (post.source.empty()) return skipped(IbolSkip::kNoSource);
  post.coded_source = CutShownTrimmed(PipeToColorCodes(source), kIbolSourceChars);

  std::string joined;
  for (const std::string& value : fields.oneliners) {
    const std::string piece = door::TrimText(RemoveControls(value));
    if (piece.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  if (door::TrimText(PipePlain(joined)).empty()) return skipped(IbolSkip::kNoText);
  post.text = CutShownTrimmed(PipeToColorCodes(joined), kIbolTextChars);
  return read;
}

std::optional<IbolMessage> WriteIbolPost(const std::string& board_line, const std::string& author,
                                         const std::string& bbs) {
  const std::string name = CutTrimmed(door::TrimText(RemoveControls(author)), kIbolFromChars);
  const std::string source = CutTrimmed(door::TrimText(RemoveControls(bbs)), kIbolSourceChars);
  const std::string text = BoardLineAsPipes(board_line);
  if (name.empty() || source.empty() || text.empty()) return std::nullopt;

  IbolMessage message;
  message.to = kIbolTo;
  message.from = name;
  message.subject = kIbolSubject;
  message.body.push_back(std::string(kAuthorKey) + " " + name);
  message.body.push_back(std::string(kSourceKey) + " " + source);
  for (const std::string& piece : WrapText(text)) {
    message.body.push_back(std::string(kOnelinerKey) + " " + piece);
  }
  return message;
}

std::string PipeToColorCodes(std::string_view text) {
  std::string coded;
  coded.reserve(text.size());
  int16_t fore = 7;
  int16_t back = 0;
  bool changed = false;
  int16_t written = -1;  // no code written yet
  size_t i = 0;
  while (i < text.size()) {
    const int code = PipeCodeAt(text.substr(i));
    if (code >= 0) {
      if (code < 16) {
        fore = static_cast<int16_t>(code);
      } else {
        back = static_cast<int16_t>(code - 16);
      }
      changed = true;
      i += kPipeCodeBytes;
      continue;
    }
    if (changed) {
      const int16_t number = NearestColorNumber(fore, back);
      if (number != written) {
        coded += kColorCode;
        coded += door::codec::CodeCharacter(number);
        written = number;
      }
      changed = false;
    }
    coded += text[i];
    ++i;
  }
  return coded;
}

std::string PipePlain(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (PipeCodeAt(text.substr(i)) >= 0) {
      i += kPipeCodeBytes;
    } else {
      plain += text[i];
      ++i;
    }
  }
  return plain;
}

int16_t NearestColorNumber(int16_t fore, int16_t back) {
  fore = std::min<int16_t>(std::max<int16_t>(fore, 0), 15);
  back = std::min<int16_t>(std::max<int16_t>(back, 0), 7);
  int16_t best = 0;
  int best_distance = -1;
  for (int16_t number = 0; number < kColorNumbers; ++number) {
    const door::ColorPairValue pair = door::ColorPair(number);
    if (pair.fore >= kBlink) continue;  // the network asked for no blink
    const int distance = SquaredDistance(fore, pair.fore) + SquaredDistance(back, pair.back);
    if (best_distance < 0 || distance < best_distance) {
      best = number;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace board
