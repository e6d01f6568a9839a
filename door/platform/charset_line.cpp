#include "door/platform/charset_line.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "door/platform/ascii.h"
#include "door/platform/global_reset.h"
#include "door/platform/utf8.h"

namespace door::platform {
namespace {

// The most bytes one poll takes from the wrapped line while looking for a
// whole character. A caller (or line noise) sending nothing but bytes that
// decode to nothing would otherwise keep a single poll going as long as the
// bytes come; what is left waits in the line for the next poll.
constexpr int kMostBytesPerPoll = 1024;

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
  void Restart() override {
    encoder_.Reset();
    decoder_.Reset();
    ready_ = -1;
  }

  utf8::Encoder encoder_;
  utf8::Decoder decoder_;
  std::string glyph_;  // the UTF-8 of one glyph on its way out
  int ready_ = -1;     // a decoded byte not yet read, or -1
};

bool Utf8Line::SendByte(uint8_t byte) {
  // A byte that never went out leaves the caller's terminal where it was,
  // so the door's next try starts from the same place.
  const utf8::Encoder before = encoder_;
  if (encoder_.PassesUnchanged(byte)) {
    if (line().SendByte(byte)) return true;
    encoder_ = before;
    return false;
  }
  std::string glyph;
  utf8::Encoder::AppendGlyph(byte, glyph);
  for (char c : glyph) {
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
    // A run of bytes that go out as they are (text, sequences, controls)
    // goes to the wrapped line in one piece, straight from the door's bytes.
    const utf8::Encoder run_start = encoder_;
    size_t run_end = done;
    utf8::Encoder before_glyph = encoder_;
    bool glyph = false;
    while (run_end < bytes.size()) {
      before_glyph = encoder_;
      if (!encoder_.PassesUnchanged(static_cast<uint8_t>(bytes[run_end]))) {
        glyph = true;
        break;
      }
      ++run_end;
    }
    if (run_end > done) {
      const size_t run = run_end - done;
      const size_t taken = line().SendBytes(bytes.substr(done, run));
      if (taken < run) {
        // Where the caller's terminal stands is where the bytes it got left it.
        encoder_ = run_start;
        for (size_t i = done; i < done + taken; ++i) {
          (void)encoder_.PassesUnchanged(static_cast<uint8_t>(bytes[i]));
        }
        return done + taken;
      }
    }
    if (!glyph) break;
    glyph_.clear();
    utf8::Encoder::AppendGlyph(static_cast<uint8_t>(bytes[run_end]), glyph_);
    if (line().SendBytes(glyph_) < glyph_.size()) {
      // Refused, or cut short by a carrier lost on the way: the door sends
      // this byte again one at a time, the whole glyph with it.
      encoder_ = before_glyph;
      return run_end;
    }
    done = run_end + 1;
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
  const std::string lower = LowerAscii(std::string(value, strnlen(value, 6)));
  return lower == "utf8" || lower == "utf-8";
}

void SetUtf8Caller(bool utf8) {
  DropFileSaysUtf8() = utf8;
}

std::unique_ptr<SerialDriver> MakeUtf8Line(std::unique_ptr<SerialDriver> line) {
  return std::make_unique<Utf8Line>(std::move(line));
}

}  // namespace door::platform
