#include "door/output/screen_page.h"

#include <array>
#include <cstddef>

#include "door/codec/cp437.h"

namespace door {
namespace {

// The PC's sixteen colours as the VGA text screen draws them.
constexpr std::array<const char*, 16> kPalette = {
    "#000",     //  0 black
    "#0000aa",  //  1 blue
    "#00aa00",  //  2 green
    "#00aaaa",  //  3 cyan
    "#aa0000",  //  4 red
    "#aa00aa",  //  5 magenta
    "#aa5500",  //  6 brown
    "#aaa",     //  7 grey
    "#555",     //  8 dark grey
    "#55f",     //  9 light blue
    "#5f5",     // 10 light green
    "#5ff",     // 11 light cyan
    "#f55",     // 12 light red
    "#f5f",     // 13 light magenta
    "#ff5",     // 14 yellow
    "#fff",     // 15 white
};

// Every cell is one row high and, for the glyphs outside ASCII, exactly one
// column wide: a glyph that the page's font lacks comes from another font
// of another width, and would push the rest of its row out of line. A row
// as high as the font's box-drawing glyphs joins them into unbroken lines.
constexpr const char* kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n";

constexpr const char* kStyle =
    "<style>\n"
    "body{margin:0;background:#000}\n"
    "pre{margin:0;width:80ch;color:#aaa;background:#000;"
    "font:16px/19px \"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace}\n"
    "pre span,pre i{display:inline-block;height:19px;vertical-align:top}\n"
    "pre i{width:1ch;font-style:normal;text-align:center}\n";

// Blinking glyphs vanish into their background for half of each beat, as on
// the PC; readers who ask for less motion get them steady.
constexpr const char* kBlink =
    ".k{animation:k 1.07s step-end infinite}\n"
    "@keyframes k{50%{color:transparent}}\n"
    "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n"
    "</style>\n";

void AppendEscaped(std::string& out, char32_t cp) {
  switch (cp) {
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    case U'&':
      out += "&amp;";
      return;
    default:
      out += static_cast<char>(cp);
      return;
  }
}

void AppendText(std::string& out, const std::string& text) {
  for (char c : text) AppendEscaped(out, static_cast<unsigned char>(c));
}

void AppendGlyph(std::string& out, uint8_t byte) {
  const char32_t cp = codec::Cp437ToUnicode(byte);
  if (cp < 0x80) {
    AppendEscaped(out, cp);
    return;
  }
  out += "<i>";
  codec::AppendCp437AsUtf8(byte, out);
  out += "</i>";
}

// One run of cells in one colour pair.
void AppendRun(std::string& out, const codec::CellRow& row, size_t from, size_t to) {
  const codec::Cell& first = row[from];
  out += "<span class=\"f";
  out += std::to_string(first.fore & 15);
  out += " b";
  out += std::to_string(first.back & 7);
  if (first.fore >= 16) out += " k";
  out += "\">";
  for (size_t i = from; i < to; ++i) AppendGlyph(out, row[i].ch);
  out += "</span>";
}

}  // namespace

bool BlankCell(const codec::Cell& cell) {
  return cell.back == 0 && (cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF);
}

std::string ScreenPageHtml(const std::vector<codec::CellRow>& rows, const std::string& title) {
  std::string out = kHead;
  out += "<title>";
  AppendText(out, title);
  out += "</title>\n";
  out += kStyle;
  for (size_t i = 0; i < kPalette.size(); ++i) {
    out += ".f" + std::to_string(i) + "{color:" + kPalette[i] + "}";
  }
  out += "\n";
  for (size_t i = 0; i < 8; ++i) {
    out += ".b" + std::to_string(i) + "{background:" + kPalette[i] + "}";
  }
  out += "\n";
  out += kBlink;
  out += "</head>\n<body>\n<pre>";
  for (const codec::CellRow& row : rows) {
    // Cells that show nothing at the row's end are left out.
    size_t end = row.size();
    while (end > 0 && BlankCell(row[end - 1])) --end;
    for (size_t from = 0; from < end;) {
      size_t to = from + 1;
      while (to < end && row[to].fore == row[from].fore && row[to].back == row[from].back) ++to;
      AppendRun(out, row, from, to);
      from = to;
    }
    out += "\n";
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace door
