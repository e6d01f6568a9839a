// The messages between a door and the sysop's viewers of its local screen
// (zindo-watch), both ways: a 4-byte length of the body (most significant
// byte first), then the body, whose first byte says what it is:
//   'F' frame, door to viewer: the 80x25 cells row by row, each as its byte,
//       foreground and background, then the cursor's row, column and
//       visibility (1 shown, 0 hidden).
//   'C' changes, door to viewer: what differs from the frame the door sent
//       this viewer before, as runs of cells (each the index of its first
//       cell, 0-1999, and its count, two bytes each, then the cells as in a
//       frame), then the cursor as in a frame. A screen that hardly changes
//       (a key typed) costs a few bytes instead of a whole frame.
//   'K' key, viewer to door: one PC key, a byte, or byte 0 and a scan code.
//   'E' evicted, door to viewer: a newer viewer took this one's place; the
//       door hangs up.
// A body of a kind the reader does not know is skipped. Pure: no I/O, so
// what a stranger at the socket sends can be fuzzed alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "door/codec/screen.h"

namespace door::codec {

inline constexpr char kMirrorFrame = 'F';
inline constexpr char kMirrorChanges = 'C';
inline constexpr char kMirrorKey = 'K';
inline constexpr char kMirrorEvicted = 'E';
inline constexpr size_t kMirrorFrameBody = 1 + kScreenRows * kScreenCols * 3 + 3;
// Longer than any key's body: a door takes nothing bigger from a viewer.
inline constexpr size_t kMirrorMaxKeyBody = 16;
// Room for a frame and for kinds a later door may add.
inline constexpr size_t kMirrorMaxBody = 65536;

std::string EncodeMirrorFrame(const Frame& frame);
// What brings a viewer that shows `from` to `to`: the changes, or the whole
// frame where that is no longer (and always without a `from`).
std::string EncodeMirrorUpdate(const Frame* from, const Frame& to);
std::string EncodeMirrorKey(std::string_view key);
std::string EncodeMirrorEvicted();

// A frame body back into a frame; false when the body is no whole frame.
// The cursor is clamped to the screen.
bool DecodeMirrorFrame(std::string_view body, Frame& frame);
// A changes body applied to the frame the viewer shows; false, and the
// frame untouched, when the body is no whole changes body (a run that is
// cut short or leaves the screen). The cursor is clamped to the screen.
bool ApplyMirrorChanges(std::string_view body, Frame& frame);
// The key in a key body; empty when the body holds no single PC key.
std::string DecodeMirrorKey(std::string_view body);

// Cuts a byte stream into message bodies. A length of 0 or over `max_body`
// means the stream is broken (the far end is no door or no viewer), and it
// stays broken. Holds no more than one unfinished message and what the last
// Feed brought, once every message before has been taken.
class MirrorReader {
 public:
  explicit MirrorReader(size_t max_body) : max_body_(max_body) {}
  void Feed(std::string_view bytes);
  enum class Next { kNothing, kMessage, kBroken };
  Next Take(std::string& body);
  // The bytes held, taken or not yet.
  size_t Held() const { return pending_.size(); }

 private:
  void Compact();
  size_t max_body_;
  std::string pending_;
  size_t start_ = 0;  // where the next message begins in pending_
  bool broken_ = false;
};

}  // namespace door::codec
