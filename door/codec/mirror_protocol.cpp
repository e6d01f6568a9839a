#include "door/codec/mirror_protocol.h"

#include <algorithm>
#include <cstdint>

namespace door::codec {
namespace {

constexpr size_t kCells = static_cast<size_t>(kScreenRows) * kScreenCols;
// A run's head: the index of its first cell and its count, two bytes each.
constexpr size_t kRunHead = 4;
// Two equal cells between changed ones cost more sent as cells (6 bytes)
// than a new run's head (4): one equal cell is sent along, two end a run.
constexpr size_t kEqualCellsEndingARun = 2;

void PutLength(char* at, size_t size) {
  const auto n = static_cast<uint32_t>(size);
  at[0] = static_cast<char>((n >> 24) & 0xff);
  at[1] = static_cast<char>((n >> 16) & 0xff);
  at[2] = static_cast<char>((n >> 8) & 0xff);
  at[3] = static_cast<char>(n & 0xff);
}

std::string Message(std::string_view body) {
  std::string out(4, '\0');
  PutLength(out.data(), body.size());
  out += body;
  return out;
}

char* PutCells(char* at, const Cell* cells, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    *at++ = static_cast<char>(cells[i].ch);
    *at++ = static_cast<char>(cells[i].fore);
    *at++ = static_cast<char>(cells[i].back);
  }
  return at;
}

// The reverse of PutCells: `count` cells from their three bytes each.
const unsigned char* TakeCells(const unsigned char* at, Cell* cells, size_t count) {
  for (size_t i = 0; i < count; ++i, at += 3) cells[i] = Cell{at[0], at[1], at[2]};
  return at;
}

char* PutCursor(char* at, const Frame& frame) {
  *at++ = static_cast<char>(std::clamp(frame.row, 1, kScreenRows));
  *at++ = static_cast<char>(std::clamp(frame.col, 1, kScreenCols));
  *at++ = static_cast<char>(frame.cursor_visible ? 1 : 0);
  return at;
}

void TakeCursor(const unsigned char* at, Frame& frame) {
  frame.row = std::clamp(static_cast<int>(at[0]), 1, kScreenRows);
  frame.col = std::clamp(static_cast<int>(at[1]), 1, kScreenCols);
  frame.cursor_visible = at[2] != 0;
}

size_t TwoBytes(const unsigned char* at) {
  return (size_t{at[0]} << 8) | size_t{at[1]};
}

}  // namespace

std::string EncodeMirrorFrame(const Frame& frame) {
  // Written in place: the door sends one to a viewer at every change it
  // shows, and a byte appended at a time cost more than the sending.
  std::string out(4 + kMirrorFrameBody, '\0');
  PutLength(out.data(), kMirrorFrameBody);
  char* at = out.data() + 4;
  *at++ = kMirrorFrame;
  at = PutCells(at, frame.cells.data(), kCells);
  PutCursor(at, frame);
  return out;
}

std::string EncodeMirrorUpdate(const Frame* from, const Frame& to) {
  if (from == nullptr) return EncodeMirrorFrame(to);
  // No longer than a whole frame, or the whole frame goes instead.
  std::string out(4 + kMirrorFrameBody, '\0');
  char* const body = out.data() + 4;
  char* const limit = body + kMirrorFrameBody - 3;  // room for the cursor
  char* at = body;
  *at++ = kMirrorChanges;
  const Cell* const old_cells = from->cells.data();
  const Cell* const new_cells = to.cells.data();
  size_t i = 0;
  while (i < kCells) {
    if (old_cells[i] == new_cells[i]) {
      ++i;
      continue;
    }
    size_t end = i + 1;  // one past the run's last changed cell
    for (size_t j = i + 1; j < kCells && j - end < kEqualCellsEndingARun; ++j) {
      if (old_cells[j] != new_cells[j]) end = j + 1;
    }
    const size_t count = end - i;
    if (static_cast<size_t>(limit - at) < kRunHead + 3 * count) return EncodeMirrorFrame(to);
    *at++ = static_cast<char>(i >> 8);
    *at++ = static_cast<char>(i & 0xff);
    *at++ = static_cast<char>(count >> 8);
    *at++ = static_cast<char>(count & 0xff);
    at = PutCells(at, new_cells + i, count);
    i = end;
  }
  at = PutCursor(at, to);
  const auto size = static_cast<size_t>(at - body);
  PutLength(out.data(), size);
  out.resize(4 + size);
  return out;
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
  if (body.size() != kMirrorFrameBody || body[0] != kMirrorFrame) return false;
  const auto* at = reinterpret_cast<const unsigned char*>(body.data()) + 1;
  TakeCursor(TakeCells(at, frame.cells.data(), frame.cells.size()), frame);
  return true;
}

bool ApplyMirrorChanges(std::string_view body, Frame& frame) {
  if (body.size() < 4 || body[0] != kMirrorChanges) return false;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(body.data());
  const size_t runs_end = body.size() - 3;
  // Every run is checked before any is applied, so a broken body leaves
  // the viewer's screen as it was.
  for (size_t at = 1; at < runs_end;) {
    if (runs_end - at < kRunHead) return false;
    const size_t first = TwoBytes(bytes + at);
    const size_t count = TwoBytes(bytes + at + 2);
    if (count == 0 || first >= kCells || count > kCells - first) return false;
    if ((runs_end - at - kRunHead) / 3 < count) return false;
    at += kRunHead + 3 * count;
  }
  for (size_t at = 1; at < runs_end;) {
    const size_t first = TwoBytes(bytes + at);
    const size_t count = TwoBytes(bytes + at + 2);
    TakeCells(bytes + at + kRunHead, frame.cells.data() + first, count);
    at += kRunHead + 3 * count;
  }
  TakeCursor(bytes + runs_end, frame);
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
  body.assign(pending_, start_ + 4, size);
  start_ += 4 + size;
  return Next::kMessage;
}

}  // namespace door::codec
