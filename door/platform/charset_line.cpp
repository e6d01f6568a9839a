#include "door/platform/charset_line.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "door/platform/ascii.h"
#include "door/platform/cp437.h"

namespace door::platform {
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

// The most bytes one poll takes from the wrapped line while looking for a
// whole character. A caller (or line noise) sending nothing but bytes that
// decode to nothing would otherwise keep a single poll going as long as the
// bytes come; what is left waits in the line for the next poll.
constexpr int kMostBytesPerPoll = 1024;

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

class Utf8Line : public SerialDriver {
 public:
  explicit Utf8Line(std::unique_ptr<SerialDriver> line) : line_(std::move(line)) {}

  std::string OpenPort(int port, int16_t& irq, int data_bits, int parity, int32_t speed,
                       int flow_control, int use_fossil) override {
    Forget();
    return line_->OpenPort(port, irq, data_bits, parity, speed, flow_control, use_fossil);
  }
  void ClosePort() override {
    line_->ClosePort();
    Forget();
  }
  bool DataWaiting() override;
  uint8_t ReadByte() override;
  bool SendByte(uint8_t byte) override;
  size_t SendBytes(std::string_view bytes) override;
  void SetCarrierMode(int mode) override { line_->SetCarrierMode(mode); }
  bool CarrierLost() override { return line_->CarrierLost(); }
  void SetDtr(int on) override { line_->SetDtr(on); }
  int ModemStatus() override { return line_->ModemStatus(); }
  void Flush() override { line_->Flush(); }
  int WaitFd() const override { return line_->WaitFd(); }

 private:
  // Where the door's output stands: in text, just after an ESC, or inside
  // an ESC "[" sequence before its final byte.
  enum class Out { kInText, kAfterEscape, kInSequence };

  // Whether the byte is sent as it is, and what the output state becomes.
  bool PassesUnchanged(uint8_t byte);
  // Takes one byte from the caller into the decoder.
  void Take(uint8_t byte);
  void Forget() {
    out_ = Out::kInText;
    held_count_ = 0;
    ready_ = -1;
  }

  std::unique_ptr<SerialDriver> line_;
  Out out_ = Out::kInText;
  std::string glyph_;  // the UTF-8 of one glyph on its way out
  // The start of a character from the caller whose last bytes have not yet
  // come: at most the three of a four-byte character.
  uint8_t held_[4] = {};
  size_t held_count_ = 0;
  size_t held_needed_ = 0;
  int ready_ = -1;  // a decoded byte not yet read, or -1
};

bool Utf8Line::PassesUnchanged(uint8_t byte) {
  // A control inside a sequence is acted on by the terminal and the sequence
  // goes on, so it stays a control there too; ESC starts a new sequence.
  if (out_ != Out::kInText && byte < 0x20) {
    if (byte == kEscape) {
      out_ = Out::kAfterEscape;
    } else if (byte == kCancel || byte == kSubstitute) {
      out_ = Out::kInText;
    }
    return true;
  }
  switch (out_) {
    case Out::kInText:
      if (byte >= 0x20 && byte <= 0x7E) return true;  // ASCII is its own glyph
      break;
    case Out::kAfterEscape:
      if (byte == '[') {
        out_ = Out::kInSequence;
        return true;
      }
      if (byte >= 0x20 && byte <= 0x2F) return true;  // intermediate: "ESC ( B"
      out_ = Out::kInText;
      if (byte <= 0x7E) return true;  // the final byte of a short sequence
      break;                          // not a sequence after all: the byte is text
    case Out::kInSequence:
      if (byte >= 0x20 && byte <= 0x3F) return true;  // parameters, intermediates
      out_ = Out::kInText;
      if (byte <= 0x7E) return true;  // the final byte: "m", "H", "J", ...
      // A glyph byte cannot belong to a sequence: it ends the broken one and
      // is drawn, so the caller never gets a lone byte that is no UTF-8.
      break;
  }
  if (byte >= 0x20) return false;
  if (byte == kEscape) out_ = Out::kAfterEscape;
  return kControl[byte];
}

bool Utf8Line::SendByte(uint8_t byte) {
  // A byte that never went out leaves the caller's terminal where it was,
  // so the door's next try starts from the same place.
  const Out before = out_;
  if (PassesUnchanged(byte)) {
    if (line_->SendByte(byte)) return true;
    out_ = before;
    return false;
  }
  std::string glyph;
  AppendCp437AsUtf8(byte, glyph);
  for (char c : glyph) {
    // No carrier: the rest of the glyph is not worth sending either.
    if (!line_->SendByte(static_cast<uint8_t>(c))) {
      out_ = before;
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
    const Out run_start = out_;
    size_t run_end = done;
    Out before_glyph = out_;
    bool glyph = false;
    while (run_end < bytes.size()) {
      before_glyph = out_;
      if (!PassesUnchanged(static_cast<uint8_t>(bytes[run_end]))) {
        glyph = true;
        break;
      }
      ++run_end;
    }
    if (run_end > done) {
      const size_t run = run_end - done;
      const size_t taken = line_->SendBytes(bytes.substr(done, run));
      if (taken < run) {
        // Where the caller's terminal stands is where the bytes it got left it.
        out_ = run_start;
        for (size_t i = done; i < done + taken; ++i) {
          (void)PassesUnchanged(static_cast<uint8_t>(bytes[i]));
        }
        return done + taken;
      }
    }
    if (!glyph) break;
    glyph_.clear();
    AppendCp437AsUtf8(static_cast<uint8_t>(bytes[run_end]), glyph_);
    if (line_->SendBytes(glyph_) < glyph_.size()) {
      // Refused, or cut short by a carrier lost on the way: the door sends
      // this byte again one at a time, the whole glyph with it.
      out_ = before_glyph;
      return run_end;
    }
    done = run_end + 1;
  }
  return bytes.size();
}

void Utf8Line::Take(uint8_t byte) {
  if (held_count_ > 0) {
    const bool fits =
        held_count_ == 1 ? FirstContinuationFits(held_[0], byte) : byte >= 0x80 && byte <= 0xBF;
    if (fits) {
      held_[held_count_++] = byte;
      if (held_count_ < held_needed_) return;
      char32_t cp = static_cast<char32_t>(held_[0] & (0x7F >> held_needed_));
      for (size_t i = 1; i < held_needed_; ++i) cp = (cp << 6) | (held_[i] & 0x3F);
      held_count_ = 0;
      // A character with no glyph on the PC is dropped.
      ready_ = UnicodeToCp437(cp);
      return;
    }
    // The character was never finished: it is dropped, and this byte is
    // taken on its own so that what the caller typed next still arrives.
    held_count_ = 0;
  }
  if (byte < 0x80) {
    ready_ = byte;  // ASCII, controls and ESC sequences of cursor keys alike
    return;
  }
  held_needed_ = CharacterLength(byte);
  if (held_needed_ != 0) held_[held_count_++] = byte;  // else: not UTF-8, dropped
}

bool Utf8Line::DataWaiting() {
  if (ready_ >= 0) return true;
  for (int taken = 0; taken < kMostBytesPerPoll && line_->DataWaiting(); ++taken) {
    Take(line_->ReadByte());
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
  const char* value = std::getenv("DOOR_CHARSET");
  if (value == nullptr) return false;
  // Longer than either spelling: no need to read further.
  const std::string lower = LowerAscii(std::string(value, strnlen(value, 6)));
  return lower == "utf8" || lower == "utf-8";
}

std::unique_ptr<SerialDriver> MakeUtf8Line(std::unique_ptr<SerialDriver> line) {
  return std::make_unique<Utf8Line>(std::move(line));
}

}  // namespace door::platform
