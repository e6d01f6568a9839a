#include "door/input/edited_line.h"

#include <utility>

#include "door/codec/coded_text.h"
#include "door/codec/key_decoder.h"
#include "door/input/erase_chars.h"
#include "door/output/sinks.h"
#include "door/output/text_output.h"
#include "door/session/door_session.h"

namespace door {
namespace {

constexpr char kBackspace = '\x08';

// The cursor `columns` to the right (left when negative) on both screens,
// `bytes` being what moves it on the caller's terminal.
void MoveCursor(int columns, const std::string& bytes) {
  Sinks::Door().DrawThenSend(bytes, [columns](codec::LocalScreen& screen) {
    screen.Locate(screen.Row(), screen.Col() + columns);
  });
}

// An ANSI cursor move of `count` columns, `final` 'C' (right) or 'D' (left).
std::string CursorSequence(size_t count, char final) {
  return "\x1b[" + std::to_string(count) + final;
}

}  // namespace

LineEdit EditingKey(const std::string& key) {
  // The cursor keys as the key poll hands them on (byte 0, then the scan
  // code), for the sysop's keyboard and the caller's terminal alike.
  if (key.size() == 2 && key[0] == '\0') {
    switch (key[1]) {
      case codec::kScanLeft:
        return LineEdit::kLeft;
      case codec::kScanRight:
        return LineEdit::kRight;
      case codec::kScanHome:
        return LineEdit::kHome;
      case codec::kScanEnd:
        return LineEdit::kEnd;
      case codec::kScanDel:
        return LineEdit::kDelete;
      default:
        return LineEdit::kNone;
    }
  }
  if (key.size() != 1) return LineEdit::kNone;
  switch (key[0]) {
    case '\x01':
      return LineEdit::kHome;  // Ctrl-A
    case '\x05':
      return LineEdit::kEnd;  // Ctrl-E
    case '\x04':
      return LineEdit::kDelete;  // Ctrl-D
    case '\x0b':
      return LineEdit::kCutToEnd;  // Ctrl-K
    case '\x15':
      return LineEdit::kClear;  // Ctrl-U
    default:
      return LineEdit::kNone;
  }
}

bool IsEditingKey(const std::string& key) {
  return EditingKey(key) != LineEdit::kNone;
}

EditedLine::EditedLine(std::string mask, size_t limit, size_t room)
    : mask_(std::move(mask)),
      limit_(limit),
      room_(room),
      one_column_(mask_.empty() || codec::StripCodes(mask_).size() == 1) {}

void EditedLine::Take(const std::string& key) {
  const size_t size = text_.size();
  switch (EditingKey(key)) {
    case LineEdit::kLeft:
      if (cursor_ > 0 && InPlace()) {
        Left(1);
        --cursor_;
      }
      return;
    case LineEdit::kRight:
      // The cursor stands inside the text only while it may move there.
      if (cursor_ < size) {
        Right(1);
        ++cursor_;
      }
      return;
    case LineEdit::kHome:
      if (InPlace()) {
        Left(cursor_);
        cursor_ = 0;
      }
      return;
    case LineEdit::kEnd:
      Right(size - cursor_);
      cursor_ = size;
      return;
    case LineEdit::kDelete:
      DeleteAt();
      return;
    case LineEdit::kCutToEnd:
      CutToEnd();
      return;
    case LineEdit::kClear:
      Clear();
      return;
    case LineEdit::kNone:
      break;
  }
  if (key.size() != 1) return;  // a local key that edits nothing
  if (key[0] == kBackspace) {
    RubOutBefore();
  } else {
    Type(key[0]);
  }
}

bool EditedLine::InPlace() const {
  return one_column_ && text_.size() <= room_;
}

void EditedLine::Type(char c) {
  // No control byte goes into a line, even when a prompt's set lists one:
  // each would break the line on one screen or both (a bell takes no column,
  // a line feed leaves the row, Tab and Esc act on the caller's terminal),
  // and the cursor moves in the line one column a character.
  if (static_cast<unsigned char>(c) < 0x20) return;
  if (text_.size() >= limit_) return;
  if (cursor_ == text_.size()) {
    text_ += c;
    Show(cursor_, 1);
    ++cursor_;
    return;
  }
  // The rest of the text moves one column right: it must still fit.
  if (text_.size() + 1 > room_) return;
  text_.insert(cursor_, 1, c);
  Show(cursor_, text_.size() - cursor_);
  ++cursor_;
  Left(text_.size() - cursor_);
}

void EditedLine::RubOutBefore() {
  if (cursor_ == 0) return;
  if (cursor_ == text_.size()) {
    text_.pop_back();
    --cursor_;
    // One column, whatever the mask's width: a wider mask leaves its rest.
    EraseChars(1);
    return;
  }
  --cursor_;
  text_.erase(cursor_, 1);
  Left(1);
  // The rest one column left, and a blank where its last character stood.
  Show(cursor_, text_.size() - cursor_, 1);
  Left(text_.size() - cursor_ + 1);
}

void EditedLine::DeleteAt() {
  if (cursor_ == text_.size()) return;
  text_.erase(cursor_, 1);
  Show(cursor_, text_.size() - cursor_, 1);
  Left(text_.size() - cursor_ + 1);
}

void EditedLine::CutToEnd() {
  const size_t cut = text_.size() - cursor_;
  if (cut == 0) return;
  text_.resize(cursor_);
  Show(cursor_, 0, cut);
  Left(cut);
}

void EditedLine::Clear() {
  if (text_.empty()) return;
  if (!InPlace()) {
    // The cursor is at the end (it never left it): rubbed out as that many
    // Backspaces would, at most the editor's 1024.
    EraseChars(static_cast<int16_t>(text_.size()));
    text_.clear();
    cursor_ = 0;
    return;
  }
  Left(cursor_);
  cursor_ = 0;
  CutToEnd();
}

void EditedLine::Show(size_t from, size_t count, size_t blanks) {
  std::string shown;
  for (size_t i = from; i < from + count; ++i) {
    if (mask_.empty()) {
      shown += text_[i];
    } else {
      shown += mask_;
    }
  }
  shown.append(blanks, ' ');
  if (!shown.empty()) PrintText(shown);
}

void EditedLine::Left(size_t count) {
  if (count == 0) return;
  // A plain caller's terminal knows no cursor sequence; every terminal
  // takes a backspace as a step left that rubs out nothing.
  MoveCursor(-static_cast<int>(count),
             DoorSession.AnsiOn != 0 ? CursorSequence(count, 'D') : std::string(count, '\b'));
}

void EditedLine::Right(size_t count) {
  if (count == 0) return;
  if (DoorSession.AnsiOn != 0) {
    MoveCursor(static_cast<int>(count), CursorSequence(count, 'C'));
  } else {
    // Written again where they stand, which leaves the cursor after them.
    Show(cursor_, count);
  }
}

}  // namespace door
