// Art and text files as the door shows them: read block by block and cut
// into lines at CR (an LF right after a CR belongs to the line's end, an LF
// alone stays in the line), Ctrl-Z ending the file, and walked line by line
// with a key taken for each. Shared by the art display and the text-file
// display; it prints only the one message and leaves each line to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace door {

class ArtFile {
 public:
  // Opens a plain file of that name (matched without regard to case), or
  // gives nullptr. A FIFO or a device left under the name would hold the
  // door waiting for bytes that never come.
  static std::unique_ptr<ArtFile> Open(const std::string& name);
  ~ArtFile();
  ArtFile(const ArtFile&) = delete;
  ArtFile& operator=(const ArtFile&) = delete;

  bool AtEnd() { return !Fill(); }

  // The next bytes of the current line that the block holds, without the
  // line's CR. Sets line_ended once the line's end (CR, Ctrl-Z or the end of
  // the file) has been reached. The view lasts until the next call.
  std::string_view NextPiece(bool& line_ended);

 private:
  explicit ArtFile(int fd) : fd_(fd) {}
  // Makes the next byte of a line available; false at the end of the file.
  bool Fill();

  // A file of any size, or one line of megabytes without a CR, costs one
  // block of memory.
  static constexpr size_t kBlockBytes = 64 * 1024;

  int fd_;
  std::array<char, kBlockBytes> block_{};
  size_t pos_ = 0;
  size_t length_ = 0;
  bool ended_ = false;
  bool drop_line_feed_ = false;  // a CR was the last byte taken
};

// The message for an art or text file that is missing, empty or unreadable:
// the name in yellow, "NOT" blinking red, " Found!" in yellow, the bell and a
// line end. The colour stays yellow afterwards.
void ReportMissingFile(const std::string& name);

// The display of a file by lines: a missing, empty or unreadable file is
// reported by ReportMissingFile; otherwise `show_line` shows one line at a
// time until the end of the file, a dropped carrier, or a space from the
// caller or the sysop when `abortable`. One key is taken before each line
// whether or not it can stop the display, so keys typed ahead are eaten
// line by line.
void ShowFileByLine(const std::string& name, int16_t abortable,
                    const std::function<void(ArtFile&)>& show_line);

}  // namespace door
