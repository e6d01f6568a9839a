/*
 * Packs frames, keys and the eviction notice into messages, and cuts a received byte stream back
 * into bodies. The encoders put the kind byte first and let Message add the length; the decoders
 * expect a body with that length already cut off, as MirrorReader::Take hands it out. Feed appends
 * to the reader's buffer and Take moves start_ through it, so a caller feeds one read, then takes
 * until no message comes.
 */
#include "door/platform/mirror_protocol.h"

#include <algorithm>
#include <cstdint>

namespace door::platform {
namespace {

// The length counts the body alone, not its own four bytes: "Ka" goes out as 0, 0, 0, 2, 'K', 'a'.
std::string Message(std::string_view body) {
  const auto size = static_cast<uint32_t>(body.size());
  std::string out;
  out.reserve(4 + body.size());
  out += static_cast<char>((size >> 24) & 0xff);
  out += static_cast<char>((size >> 16) & 0xff);
  out += static_cast<char>((size >> 8) & 0xff);
  out += static_cast<char>(size & 0xff);
  out += body;
  return out;
}

}  // namespace

std::string EncodeMirrorFrame(const Frame& frame) {
  std::string body;
  body.reserve(kMirrorFrameBody);
  body += kMirrorFrame;
  for (const Cell& cell : frame.cells) {
    body += static_cast<char>(cell.ch);
    body += static_cast<char>(cell.fore);
    body += static_cast<char>(cell.back);
  }
  body += static_cast<char>(std::clamp(frame.row, 1, kScreenRows));
  body += static_cast<char>(std::clamp(frame.col, 1, kScreenCols));
  body += static_cast<char>(frame.cursor_visible ? 1 : 0);
  return Message(body);
}

std::string EncodeMirrorKey(std::string_view key) {
  std::string body(1, kMirrorKey);
  body += key;
  return Message(body);
}

std::string EncodeMirrorEvicted() {
  return Message(std::string(1, kMirrorEvicted));
}

bool DecodeMirrorFrame(std::string_view body, Frame& frame) {
  // The size test comes first, so an empty body is never indexed and next() below cannot run past
  // the end. A refused body leaves the frame untouched.
  if (body.size() != kMirrorFrameBody || body[0] != kMirrorFrame) return false;
  size_t at = 1;
  // Goes through uint8_t because char may be signed: a row byte of 200 would turn negative and
  // clamp to 1 instead of 25.
  auto next = [&] { return static_cast<uint8_t>(body[at++]); };
  for (Cell& cell : frame.cells) {
    cell.ch = next();
    cell.fore = next();
    cell.back = next();
  }
  frame.row = std::clamp(static_cast<int>(next()), 1, kScreenRows);
  frame.col = std::clamp(static_cast<int>(next()), 1, kScreenCols);
  frame.cursor_visible = next() != 0;
  return true;
}

std::string DecodeMirrorKey(std::string_view body) {
  if (body.empty() || body[0] != kMirrorKey) return {};
  const std::string_view key = body.substr(1);
  // A byte (0 included: the PC gives it for Ctrl-@), or 0 and a scan code.
  if (key.size() == 1 || (key.size() == 2 && key[0] == '\0')) return std::string(key);
  return {};
}

void MirrorReader::Feed(std::string_view bytes) {
  if (broken_) return;
  if (start_ > 0 && start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  pending_ += bytes;
}

void MirrorReader::Compact() {
  // Keeps the buffer from growing with messages already taken, however the
  // reads cut the stream: within a length as well as within a body.
  if (start_ > 0) {
    pending_.erase(0, start_);
    start_ = 0;
  }
}

MirrorReader::Next MirrorReader::Take(std::string& body) {
  if (broken_) return Next::kBroken;
  const size_t have = pending_.size() - start_;
  if (have < 4) {
    Compact();
    return Next::kNothing;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(pending_.data() + start_);
  const uint32_t size =
      (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
  // Judged before the body is waited for, so a huge length is refused at once instead of being
  // buffered.
  if (size == 0 || size > max_body_) {
    broken_ = true;
    pending_.clear();
    start_ = 0;
    return Next::kBroken;
  }
  if (have - 4 < size) {
    Compact();
    return Next::kNothing;
  }
  // Only start_ moves here; the taken bytes stay until Compact or Feed discards them, so several
  // messages in one read don't each shift the buffer.
  body.assign(pending_, start_ + 4, size);
  start_ += 4 + size;
  return Next::kMessage;
}

}  // namespace door::platform
