#include "door/output/screen_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "door/input/keys.h"
#include "door/input/pause.h"
#include "door/link/status_line.h"
#include "door/link/watch.h"
#include "door/output/colors.h"
#include "door/output/text_output.h"
#include "door/platform/files.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/file_exists.h"

namespace door {
namespace {

constexpr char kColorCode = '\x03';
constexpr char kCarriageReturn = '\x0d';
constexpr char kLineFeed = '\x0a';
constexpr char kCtrlZ = '\x1a';  // the end of a DOS text file; a description record may follow

// The status row; with the status line up, the text area ends one row above.
constexpr int kStatusRow = platform::kScreenRows;
constexpr int kLastTextRow = platform::kScreenRows - 1;

// A frame side longer than any caller's screen is drawn at this length: a
// frame from huge coordinates would otherwise send billions of bytes down the
// line and hold the caller for hours.
constexpr int32_t kMostFrameSide = 255;

// How long each character of a slowly typed text waits: a typing effect the
// same on every machine, short enough that a line still reads at once.
constexpr double kTypingPauseSeconds = 0.005;

// Lines of a text file between two pause prompts: a 25-row screen less the
// status row and the prompt's own row.
constexpr int kLinesPerPage = 23;

// A text file is read in blocks of this size: a file of any size, or one
// line of megabytes without a CR, costs one block of memory.
constexpr size_t kBlockBytes = 4096;

int Clamp(int value, int low, int high) {
  return std::min(std::max(value, low), high);
}

int16_t Saturate16(int32_t value) {
  return static_cast<int16_t>(
      Clamp(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A colour code: Ctrl-C and its code character.
std::string Code(char code) {
  return std::string(1, kColorCode) + code;
}

// Yellow name, blinking red "NOT", yellow again; the colour stays yellow.
void ReportMissing(const std::string& name) {
  PrintText(Code('2') + name + " " + Code('6') + "NOT" + Code('2') + " Found!");
  Beep();
  NewLine();
}

// Whether the text ends with a Ctrl-C whose code character has not come yet.
bool EndsInsideColorCode(std::string_view text) {
  bool in_code = false;
  for (char c : text) {
    if (in_code) {
      in_code = false;
    } else if (c == kColorCode) {
      in_code = true;
    }
  }
  return in_code;
}

// A text file read block by block and cut into lines at CR. The LF right
// after a CR belongs to the line end; an LF alone stays in the line. Ctrl-Z
// ends the file: neither it nor anything after it is shown.
class TextFile {
 public:
  explicit TextFile(int fd) : fd_(fd) {}
  ~TextFile() { close(fd_); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool AtEnd() { return !Fill(); }

  // The next bytes of the current line that the block holds, without the
  // line's CR. Sets line_ended once the line's end (CR, Ctrl-Z or the end of
  // the file) has been reached. The view lasts until the next call.
  std::string_view NextPiece(bool& line_ended) {
    line_ended = false;
    if (!Fill()) {
      line_ended = true;  // a last line without CR ends with the file
      return {};
    }
    const size_t start = pos_;
    while (pos_ < length_) {
      const char c = block_[pos_];
      if (c == kCarriageReturn) {
        std::string_view piece(block_.data() + start, pos_ - start);
        ++pos_;
        drop_line_feed_ = true;
        line_ended = true;
        return piece;
      }
      if (c == kCtrlZ) {
        ended_ = true;
        line_ended = true;
        return std::string_view(block_.data() + start, pos_ - start);
      }
      ++pos_;
    }
    return std::string_view(block_.data() + start, length_ - start);
  }

 private:
  // Makes the next byte of a line available; false at the end of the file.
  bool Fill() {
    for (;;) {
      if (ended_) return false;
      if (pos_ == length_) {
        pos_ = 0;
        length_ = 0;
        ssize_t got;
        do {
          got = read(fd_, block_.data(), block_.size());
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
          ended_ = true;  // end of file, or a read error: show no more
          return false;
        }
        length_ = static_cast<size_t>(got);
      }
      if (drop_line_feed_) {
        drop_line_feed_ = false;
        if (block_[pos_] == kLineFeed) {
          ++pos_;
          continue;
        }
      }
      if (block_[pos_] == kCtrlZ) {
        ended_ = true;
        return false;
      }
      return true;
    }
  }

  int fd_;
  std::array<char, kBlockBytes> block_{};
  size_t pos_ = 0;
  size_t length_ = 0;
  bool ended_ = false;
  bool drop_line_feed_ = false;  // a CR was the last byte taken
};

// Opens a plain file for reading, or gives -1. A FIFO or a device left under
// the name would hold the door waiting for bytes that never come.
int OpenPlainFile(const std::string& name) {
  int fd;
  do {
    fd = open(platform::FindFile(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// One line as colour-coded text, then the line's end. A long line goes in
// pieces, never cut between a Ctrl-C and its code character.
void ShowTextLine(TextFile& file) {
  std::string pending;
  bool line_ended = false;
  while (!line_ended) {
    pending.append(file.NextPiece(line_ended));
    if (line_ended) break;
    const size_t take = pending.size() - (EndsInsideColorCode(pending) ? 1 : 0);
    if (take == 0) continue;
    PrintText(pending.substr(0, take));
    pending.erase(0, take);
  }
  if (!pending.empty()) PrintText(pending);
  NewLine();
}

// Draws one edge row of a frame: its left piece, the fill, its right piece.
void FrameRow(int32_t row, int16_t left, int32_t width, const std::string& first, char fill,
              const std::string& last) {
  GotoXY(Saturate16(row), left);
  PrintText(first);
  if (width > 2) PrintText(std::string(static_cast<size_t>(width - 2), fill));
  PrintText(last);
}

}  // namespace

void ClearScreen() {
  if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
  const std::string clear = DoorSession.AnsiOn != 0 ? "\x1b[2J" : "\x0c";
  if (DoorSession.DirectVideo == 0) {
    PrintConsole(clear);
    return;
  }
  SendString(clear);
  auto& screen = platform::Screen();
  if (DoorSession.StatusLineOn != 0) {
    // The status row stays; only the rows above it are cleared, whatever
    // the text area happens to be at this moment.
    const int top = screen.TextTop();
    const int bottom = screen.TextBottom();
    screen.SetTextArea(1, kLastTextRow);
    screen.ClearTextArea();
    screen.SetTextArea(top, bottom);
    screen.Locate(1, 1);
  } else {
    screen.ClearAll();
  }
}

void GotoXY(int16_t row, int16_t col) {
  // The digits go without sign: a negative row reaches the caller as its
  // digits, as it always has.
  const std::string sequence = "\x1b[" + NumberText(row) + ";" + NumberText(col) + "H";
  SendString(sequence);
  if (DoorSession.DirectVideo == 0) {
    ConsoleWrite(sequence);
    return;
  }
  // The local cursor cannot leave the screen: a position outside it is put
  // on its nearest edge, so rows past 25 count as row 25.
  const int r = Clamp(row, 1, platform::kScreenRows);
  const int c = Clamp(col, 1, platform::kScreenCols);
  auto& screen = platform::Screen();
  if (DoorSession.StatusLineOn != 0 && r == kStatusRow) {
    // Row 25 is the sysop's status row: the text moves up one row instead,
    // so the caller's last row and the sysop's last text row show the same.
    screen.Locate(kLastTextRow, platform::kScreenCols);
    screen.NewLine();
    screen.Locate(kLastTextRow, c);
  } else {
    screen.Locate(r, c);
  }
}

void SetColor(int16_t fore, int16_t back) {
  if (DoorSession.AnsiOn == 0) return;
  if (DoorSession.DirectVideo == 0) {
    PrintConsole(AnsiColor(fore, back));
    return;
  }
  SendString(AnsiColor(fore, back));
  platform::Screen().SetColor(fore, back);
}

void DrawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fore, int16_t back) {
  // A frame is drawn with cursor positioning, which only an ANSI caller has.
  if (DoorSession.AnsiOn == 0) return;
  SendString(AnsiColor(fore, back));
  platform::Screen().SetColor(fore, back);

  // The frame ends one row above `bottom` and one column left of `right`;
  // door programs place their frames by that rule.
  const int32_t width = Clamp(int32_t{right} - left, 2, kMostFrameSide);
  const int32_t height = Clamp(int32_t{bottom} - top, 2, kMostFrameSide);
  FrameRow(top, left, width, "\xc9", '\xcd', "\xbb");
  for (int32_t i = 1; i < height - 1; ++i) {
    // The inside is blanks, so it takes the frame's background.
    FrameRow(int32_t{top} + i, left, width, "\xba", ' ', "\xba");
  }
  FrameRow(int32_t{top} + height - 1, left, width, "\xc8", '\xcd', "\xbc");

  if (DoorSession.DirectVideo != 0) {
    platform::Screen().SetColor(7, 0);
    SendString(AnsiColor(7, 0));
  } else {
    PrintConsole("\x1b[0m");
  }
  NewLine();
}

void RainbowText(const std::string& text, int16_t& fore, int16_t back) {
  if (DoorSession.AnsiOn == 0) return;
  // 16 is let through: the first character then blinks in black before the
  // colours step on from 9. Door programs have always shown it so.
  if (fore < 9 || fore > 16) fore = 9;
  for (char c : text) {
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
    const std::string one(1, c);
    // Each character carries its own full colour, so a caller's terminal
    // that dropped a byte is right again at the next character.
    if (DoorSession.DirectVideo != 0) {
      platform::Screen().SetColor(fore, back);
      platform::Screen().Write(one);
      SendString(AnsiColor(fore, back) + one);
    } else {
      PrintConsole(AnsiColor(fore, back) + one);
    }
    ++fore;
    if (fore >= 16) fore = 9;
  }
}

void SlowPrint(const std::string& text) {
  if (CarrierCheck(DoorSession.TrapErrors) == 0 || text.empty()) return;
  for (char c : text) {
    // One character at a time, so a colour code cannot work here: its
    // Ctrl-C vanishes and the code character shows as text. Meant.
    PrintText(std::string(1, c));
    // The typing is only seen if each character is out before the pause.
    platform::Serial().Flush();
    platform::Present();
    platform::Time().Sleep(kTypingPauseSeconds);
  }
}

void ShowText(const std::string& name, int16_t abortable, int16_t paging) {
  if (FileExists(name) == 0) {
    ReportMissing(name);
    return;
  }
  const int fd = OpenPlainFile(name);
  if (fd < 0) {
    // There but unreadable (permissions, a directory): the dialogue goes on
    // as for a missing file rather than ending the caller's session.
    ReportMissing(name);
    return;
  }
  TextFile file(fd);
  int shown = 0;
  for (;;) {
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
    // One key per line, taken whether or not it can stop the display: keys
    // typed ahead are eaten line by line.
    const std::string key = GetKey();
    if ((abortable != 0 && key == " ") || file.AtEnd()) return;
    ShowTextLine(file);
    if (paging != 0 && ++shown == kLinesPerPage) {
      Pause();
      shown = 0;
    }
  }
}

std::string TrimText(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void DeleteFile(const std::string& name) {
  if (name.empty()) return;
  const std::string found = platform::FindFile(name);
  std::error_code error;
  // The name itself, not what a link points at: removing a link removes the
  // link only. A missing name is never created just to be deleted.
  const auto status = std::filesystem::symlink_status(found, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return;
  std::filesystem::remove(found, error);
}

}  // namespace door
