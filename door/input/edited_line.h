// The text a caller is typing at a line prompt and the cursor in it: each
// key's edit (typing inserts, cursor keys move, Backspace and Delete rub
// out) and its echo on both screens. It waits for no key and takes no Enter.
#pragma once

#include <cstddef>
#include <string>

namespace door {

// What an editing key does; kNone for every other key. The PC's cursor
// keys (Left, Right, Home, End, Del, as a caller's terminal sequences
// arrive too) and their control-key twins: Ctrl-A Home, Ctrl-E End, Ctrl-D
// Del; Ctrl-K cuts to the end, Ctrl-U clears the line.
enum class LineEdit { kNone, kLeft, kRight, kHome, kEnd, kDelete, kCutToEnd, kClear };
LineEdit EditingKey(const std::string& key);
// Whether a key edits the line, whatever a prompt's allowed set holds.
bool IsEditingKey(const std::string& key);

class EditedLine {
 public:
  // `limit`: the most characters the text holds. `room`: how many the
  // prompt's row leaves before its last column, the cursor standing at
  // the text's start; the cursor moves inside the text only while the
  // whole text fits there and each character shows in one column (no
  // mask, or a one-column one). Past the row, as a line without a guide
  // can run, it is typed and rubbed out at its end only, as the screens
  // cannot take a cursor back up a row.
  EditedLine(std::string mask, size_t limit, size_t room);

  // Acts on one key: a character is typed at the cursor, Backspace rubs out
  // the one before it, an editing key edits; anything that cannot act
  // (a full line, the cursor at an end, a control byte, which never goes
  // into a line) does nothing and shows nothing. Enter is the caller's.
  void Take(const std::string& key);

  const std::string& text() const { return text_; }
  size_t cursor() const { return cursor_; }

 private:
  bool InPlace() const;
  void Type(char c);
  void RubOutBefore();
  void DeleteAt();
  void CutToEnd();
  void Clear();

  // Echo: the characters text_[from, from + count) as they show (the
  // mask, or themselves), then `blanks` blanks; the cursor ends after them.
  void Show(size_t from, size_t count, size_t blanks = 0);
  // The cursor `count` columns left, or right over text_[cursor_, ...).
  void Left(size_t count);
  void Right(size_t count);

  std::string mask_;
  size_t limit_;
  size_t room_;
  bool one_column_;
  std::string text_;
  size_t cursor_ = 0;
};

}  // namespace door
