// A caller whose terminal speaks UTF-8, as two pure codecs, byte at a time
// and resumable anywhere: the encoder turns the door's code page 437 output
// into what that terminal must get (glyphs as UTF-8, control bytes and ANSI
// sequences as they are), the decoder turns typed UTF-8 back into code page
// 437 bytes. No I/O here: the line wrapper (charset_line.h) moves the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace door::codec::utf8 {

// Follows the door's output as the caller's terminal reads it, so a byte
// inside an ANSI sequence stays the sequence's and a glyph byte is drawn.
// Small and copyable: a copy taken before a byte that never went out puts
// the terminal's state back.
class Encoder {
 public:
  // Appends `bytes` as the caller's terminal gets them.
  void Encode(std::string_view bytes, std::string& out);
  // Back in text, as a freshly opened line is.
  void Reset() { state_ = State::kInText; }

 private:
  // Whether `byte` goes out as it is (text, a control the terminal acts on,
  // a byte of a sequence), moving on past it. false: it is a glyph, to go
  // out as its UTF-8.
  bool PassesUnchanged(uint8_t byte);

  // In text, just after an ESC, or inside an ESC "[" sequence before its
  // final byte.
  enum class State : uint8_t { kInText, kAfterEscape, kInSequence };
  State state_ = State::kInText;
};

// Takes the caller's bytes one at a time. Holds at most the first three
// bytes of a four-byte character: memory does not grow with the input.
class Decoder {
 public:
  // The code page 437 byte that `byte` completes, or -1 when it completes
  // none: the start of a character, or a byte that is dropped (not UTF-8,
  // or a character with no glyph on the PC). A character never finished is
  // dropped and the byte that broke it is taken afresh, so what the caller
  // typed next still arrives; a byte below 128 is always itself.
  int Take(uint8_t byte);
  // How many bytes of an unfinished character are held (0 to 3).
  size_t Held() const { return held_count_; }
  void Reset() { held_count_ = 0; }

 private:
  uint8_t held_[4] = {};
  size_t held_count_ = 0;
  size_t held_needed_ = 0;
};

}  // namespace door::codec::utf8
