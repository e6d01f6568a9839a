#include "door/codec/utf8.h"

#include <cstring>

#include "door/codec/cp437.h"

namespace door::codec::utf8 {
namespace {

constexpr uint8_t kEscape = 0x1B;
// Cancel and substitute end a sequence on the caller's terminal: so here too.
constexpr uint8_t kCancel = 0x18;
constexpr uint8_t kSubstitute = 0x1A;

// The bytes that stay controls on the way out: the caller's terminal acts on
// them. Every other byte below 32 is a glyph on the PC (the card suits 3-6,
// faces, arrows, the note) and goes out as that glyph.
// clang-format off
constexpr bool kControl[32] = {
    true,   // 0x00 NUL: filler, nothing to draw
    false, false, false, false, false, false,  // 0x01-0x06 faces and card suits
    true,   // 0x07 BEL
    true,   // 0x08 BS
    true,   // 0x09 TAB
    true,   // 0x0A LF
    false,  // 0x0B male sign
    true,   // 0x0C FF: clears the caller's screen
    true,   // 0x0D CR
    false, false, false, false, false, false, false, false,  // 0x0E-0x15 notes, sun, triangles, ...
    false, false, false, false, false,                       // 0x16-0x1A bar, arrows
    true,   // 0x1B ESC: starts an ANSI sequence
    false, false, false, false,  // 0x1C-0x1F right angle, arrow, triangles
};
// clang-format on

// The number of bytes of the UTF-8 character a lead byte starts, or 0 for a
// byte that cannot start one: a stray continuation byte (80-BF), the leads
// of overlong two-byte forms (C0, C1) and leads beyond U+10FFFF (F5-FF).
size_t CharacterLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow the lead `lead` as its first continuation byte.
// The narrower ranges keep out overlong forms (E0, F0), the surrogates (ED)
// and code points past U+10FFFF (F4).
bool FirstContinuationFits(uint8_t lead, uint8_t byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

}  // namespace

bool Encoder::PassesUnchanged(uint8_t byte) {
  // A control inside a sequence is acted on by the terminal and the sequence
  // goes on, so it stays a control there too; ESC starts a new sequence.
  if (state_ != State::kInText && byte < 0x20) {
    if (byte == kEscape) {
      state_ = State::kAfterEscape;
    } else if (byte == kCancel || byte == kSubstitute) {
      state_ = State::kInText;
    }
    return true;
  }
  switch (state_) {
    case State::kInText:
      if (byte >= 0x20 && byte <= 0x7E) return true;  // ASCII is its own glyph
      break;
    case State::kAfterEscape:
      if (byte == '[') {
        state_ = State::kInSequence;
        return true;
      }
      if (byte >= 0x20 && byte <= 0x2F) return true;  // intermediate: "ESC ( B"
      state_ = State::kInText;
      if (byte <= 0x7E) return true;  // the final byte of a short sequence
      break;                          // not a sequence after all: the byte is text
    case State::kInSequence:
      if (byte >= 0x20 && byte <= 0x3F) return true;  // parameters, intermediates
      state_ = State::kInText;
      if (byte <= 0x7E) return true;  // the final byte: "m", "H", "J", ...
      // A glyph byte cannot belong to a sequence: it ends the broken one and
      // is drawn, so the caller never gets a lone byte that is no UTF-8.
      break;
  }
  if (byte >= 0x20) return false;
  if (byte == kEscape) state_ = State::kAfterEscape;
  return kControl[byte];
}

void Encoder::Encode(std::string_view bytes, std::string& out) {
  // Written in place, not appended byte by byte: room for the most the
  // bytes can become (three bytes a glyph), cut back to what they did.
  const size_t base = out.size();
  out.resize(base + 3 * bytes.size() + 1);
  char* const first = out.data() + base;
  char* put = first;
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // In text every byte but a control the terminal acts on is its glyph
    // (ASCII's its own), without the long way; the rest goes that way.
    const bool text_glyph =
        state_ == State::kInText && byte != kEscape && (byte >= 0x20 || !kControl[byte]);
    if (!text_glyph && PassesUnchanged(byte)) {
      *put++ = c;
      continue;
    }
    // Four bytes copied, the glyph's and its size: the fourth is written
    // over by the next byte, or cut off at the end.
    const Utf8Glyph& glyph = kCp437Utf8[byte];
    std::memcpy(put, &glyph, sizeof glyph);
    put += glyph.size;
  }
  out.resize(base + static_cast<size_t>(put - first));
}

int Decoder::Take(uint8_t byte) {
  if (held_count_ > 0) {
    const bool fits =
        held_count_ == 1 ? FirstContinuationFits(held_[0], byte) : byte >= 0x80 && byte <= 0xBF;
    if (fits) {
      held_[held_count_++] = byte;
      if (held_count_ < held_needed_) return -1;
      char32_t cp = static_cast<char32_t>(held_[0] & (0x7F >> held_needed_));
      for (size_t i = 1; i < held_needed_; ++i) cp = (cp << 6) | (held_[i] & 0x3F);
      held_count_ = 0;
      // A character with no glyph on the PC is dropped.
      return UnicodeToCp437(cp);
    }
    // The character was never finished: it is dropped, and this byte is
    // taken on its own so that what the caller typed next still arrives.
    held_count_ = 0;
  }
  if (byte < 0x80) return byte;  // ASCII, controls and ESC sequences of cursor keys alike
  held_needed_ = CharacterLength(byte);
  if (held_needed_ != 0) held_[held_count_++] = byte;  // else: not UTF-8, dropped
  return -1;
}

}  // namespace door::codec::utf8
