#include "door/codec/cp437.h"

#include <array>

namespace door::codec {
namespace {

// The glyph the PC's character generator draws for each byte, as Unicode.
// The control range has glyphs too: the screen draws them when a byte is put
// there directly, and art files use them (hearts, arrows, the musical note).
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00-0x0F: blank, faces, card suits, bullet, inverse bullet, circles,
    // male and female signs, notes, sun
    U'\u0020', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    // 0x10-0x1F: triangles, up-down arrow, double exclamation, pilcrow,
    // section, bar, arrows, right angle, left-right arrow, triangles
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 0x20-0x2F: blank and ASCII punctuation
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30-0x3F: digits and punctuation
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40-0x4F: at sign and capitals
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50-0x5F: capitals and brackets
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60-0x6F: grave accent and small letters
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70-0x7F: small letters, braces, tilde, and the house where DEL would be
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    // 0x80-0x8F: C cedilla, accented small vowels, A diaeresis, A ring
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90-0x9F: E acute, ae, AE, accented o u y, O and U diaeresis, cent,
    // pound, yen, peseta, florin
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0-0xAF: acute a i o u, n tilde, ordinals, inverted question mark,
    // reversed and plain not signs, halves, quarter, inverted exclamation,
    // guillemets
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0-0xBF: shades, then single and double box-drawing lines
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0-0xCF: box-drawing corners, tees and crosses
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0-0xDF: box-drawing tees and corners, full and half blocks
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0-0xEF: Greek letters and mathematical signs
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0-0xFF: identical-to, plus-minus, comparisons, integral halves,
    // division, almost-equal, degree, dots, root, superscripts, square,
    // no-break space
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

constexpr Utf8Glyph Utf8Of(char32_t cp) {
  if (cp < 0x80) return Utf8Glyph{{static_cast<char>(cp), 0, 0}, 1};
  if (cp < 0x800) {
    return Utf8Glyph{
        {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
  }
  return Utf8Glyph{
      {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
       static_cast<char>(0x80 | (cp & 0x3F))},
      3};
}

constexpr std::array<Utf8Glyph, 256> Utf8OfEveryGlyph() {
  std::array<Utf8Glyph, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) table[byte] = Utf8Of(kGlyphs[byte]);
  return table;
}

}  // namespace

constexpr std::array<Utf8Glyph, 256> kCp437Utf8 = Utf8OfEveryGlyph();

char32_t Cp437ToUnicode(uint8_t byte) {
  return kGlyphs[byte];
}

void AppendCp437AsUtf8(uint8_t byte, std::string& out) {
  const Utf8Glyph& glyph = kCp437Utf8[byte];
  out.append(glyph.bytes, glyph.size);
}

int UnicodeToCp437(char32_t cp) {
  // Printable ASCII is itself; the blank is 0x20, never the 0x00 that is
  // drawn the same.
  if (cp >= 0x20 && cp <= 0x7E) return static_cast<int>(cp);
  if (cp < 0x20) return -1;  // control code points have no glyph of their own
  for (int byte = 0x7F; byte <= 0xFF; ++byte) {
    if (kGlyphs[static_cast<size_t>(byte)] == cp) return byte;
  }
  for (int byte = 0x01; byte < 0x20; ++byte) {
    if (kGlyphs[static_cast<size_t>(byte)] == cp) return byte;
  }
  return -1;
}

}  // namespace door::codec
