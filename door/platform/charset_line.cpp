#include "door/platform/charset_line.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "door/codec/ascii.h"
#include "door/codec/utf8.h"
#include "door/platform/global_reset.h"

namespace door::platform {
namespace {

// The most bytes one poll takes from the wrapped line while looking for a
// whole character. A caller (or line noise) sending nothing but bytes that
// decode to nothing would otherwise keep a single poll going as long as the
// bytes come; what is left waits in the line for the next poll.
constexpr int kMostBytesPerPoll = 1024;

// The door's bytes are encoded this many at a time on their way out, so the
// encoded copy of a large piece of art stays small (three bytes a glyph).
constexpr size_t kEncodePiece = 16 * 1024;

bool& DropFileSaysUtf8() {
  static bool utf8 = false;
  return utf8;
}
const GlobalReset utf8_caller_reset(
    "the drop file's UTF-8 caller", [] { DropFileSaysUtf8() = false; }, DropFileSaysUtf8());

class Utf8Line : public LineLayer {
 public:
  using LineLayer::LineLayer;

  bool DataWaiting() override;
  uint8_t ReadByte() override;
  bool SendByte(uint8_t byte) override;
  size_t SendBytes(std::string_view bytes) override;

 private:
  // glyph_ = what the caller's terminal gets for `byte`, the encoder past it.
  void EncodeOne(char byte);
  void Restart() override {
    encoder_.Reset();
    decoder_.Reset();
    ready_ = -1;
  }

  codec::utf8::Encoder encoder_;
  codec::utf8::Decoder decoder_;
  std::string glyph_;    // one byte of the door's as the caller gets it
  std::string encoded_;  // a piece of the door's bytes as the caller gets them
  int ready_ = -1;       // a decoded byte not yet read, or -1
};

void Utf8Line::EncodeOne(char byte) {
  glyph_.clear();
  encoder_.Encode(std::string_view(&byte, 1), glyph_);
}

bool Utf8Line::SendByte(uint8_t byte) {
  // A byte that never went out leaves the caller's terminal where it was,
  // so the door's next try starts from the same place.
  const codec::utf8::Encoder before = encoder_;
  EncodeOne(static_cast<char>(byte));
  for (char c : glyph_) {
    // No carrier: the rest of the glyph is not worth sending either.
    if (!line().SendByte(static_cast<uint8_t>(c))) {
      encoder_ = before;
      return false;
    }
  }
  return true;
}

size_t Utf8Line::SendBytes(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A piece of the door's bytes goes to the wrapped line in one call,
    // glyphs and sequences encoded together, not a call per glyph.
    const codec::utf8::Encoder start = encoder_;
    const std::string_view piece = bytes.substr(done, kEncodePiece);
    encoded_.clear();
    encoder_.Encode(piece, encoded_);
    const size_t taken = line().SendBytes(encoded_);
    if (taken < encoded_.size()) {
      // Where the caller's terminal stands is where the bytes it got whole
      // left it: a glyph cut short is sent again, whole, one byte at a time.
      encoder_ = start;
      size_t sent = 0;
      size_t whole = 0;
      for (char c : piece) {
        const codec::utf8::Encoder before = encoder_;
        EncodeOne(c);
        if (sent + glyph_.size() > taken) {
          encoder_ = before;
          break;
        }
        sent += glyph_.size();
        ++whole;
      }
      return done + whole;
    }
    done += piece.size();
  }
  return bytes.size();
}

bool Utf8Line::DataWaiting() {
  if (ready_ >= 0) return true;
  for (int taken = 0; taken < kMostBytesPerPoll && line().DataWaiting(); ++taken) {
    ready_ = decoder_.Take(line().ReadByte());
    if (ready_ >= 0) return true;
  }
  return false;
}

uint8_t Utf8Line::ReadByte() {
  if (!DataWaiting()) return 0;
  const uint8_t byte = static_cast<uint8_t>(ready_);
  ready_ = -1;
  return byte;
}

}  // namespace

bool Utf8CallerWanted() {
  if (DropFileSaysUtf8()) return true;
  const char* value = std::getenv("DOOR_CHARSET");
  if (value == nullptr) return false;
  // Longer than either spelling: no need to read further.
  const std::string lower = codec::LowerAscii(std::string(value, strnlen(value, 6)));
  return lower == "utf8" || lower == "utf-8";
}

void SetUtf8Caller(bool utf8) {
  DropFileSaysUtf8() = utf8;
}

std::unique_ptr<CallerLine> MakeUtf8Line(std::unique_ptr<CallerLine> line) {
  return std::make_unique<Utf8Line>(std::move(line));
}

}  // namespace door::platform
