#include "door/output/art.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "door/input/keys.h"
#include "door/link/watch.h"
#include "door/output/ansi_emulator.h"
#include "door/output/text_output.h"
#include "door/platform/files.h"
#include "door/session/door_session.h"
#include "door/session/file_exists.h"

namespace door {
namespace {

constexpr char kCarriageReturn = '\x0d';
constexpr char kLineFeed = '\x0a';
constexpr char kCtrlZ = '\x1a';  // the end of a DOS text file; a description record may follow

// Art is streamed: a file of any size, or one "line" of megabytes without a
// CR, costs one block of memory in direct-video mode.
constexpr size_t kBlockBytes = 4096;
// In console-device mode a line goes through the colour-code printer, which
// wants whole text; a line longer than this goes in pieces of this size.
constexpr size_t kConsolePieceBytes = 64 * 1024;

// An art file read block by block, cut into lines at CR. The LF right after
// a CR belongs to the line end; an LF alone stays in the line. Ctrl-Z ends
// the file: neither it nor anything after it is shown.
class ArtReader {
 public:
  explicit ArtReader(std::FILE* file) : file_(file) {}
  ~ArtReader() { std::fclose(file_); }
  ArtReader(const ArtReader&) = delete;
  ArtReader& operator=(const ArtReader&) = delete;

  bool AtEnd() { return !Fill(); }

  // The next bytes of the current line that the block holds, without the
  // line's CR. Sets line_ended once the line's end (CR, Ctrl-Z or the end
  // of the file) has been reached. The view lasts until the next call.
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
        length_ = std::fread(block_.data(), 1, block_.size(), file_);
        if (length_ == 0) {
          ended_ = true;  // end of file, or a read error: show no more
          return false;
        }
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

  std::FILE* file_;
  std::array<char, kBlockBytes> block_{};
  size_t pos_ = 0;
  size_t length_ = 0;
  bool ended_ = false;
  bool drop_line_feed_ = false;  // a CR was the last byte taken
};

// Whether the text ends with a Ctrl-C whose code character has not come yet.
bool EndsInsideColorCode(const std::string& text) {
  bool in_code = false;
  for (char c : text) {
    if (in_code) {
      in_code = false;
    } else if (c == '\x03') {
      in_code = true;
    }
  }
  return in_code;
}

// Direct video: the caller gets the bytes unchanged, the sysop's screen
// draws them through the interpreter; both get the line's end as AnsiLine
// gives it.
void ShowLineDirect(ArtReader& art) {
  bool line_ended = false;
  while (!line_ended) {
    std::string_view piece = art.NextPiece(line_ended);
    if (piece.empty()) continue;
    SendString(std::string(piece));
    for (char c : piece) AnsiChar(std::string(1, c));
  }
  SendString("\r");
  SendString("\n");
  AnsiLine(std::string());
}

// Console device: the line is printed as colour-coded text. A piece is never
// cut between a Ctrl-C and its code character.
void ShowLineConsole(ArtReader& art) {
  std::string pending;
  bool line_ended = false;
  while (!line_ended) {
    pending.append(art.NextPiece(line_ended));
    if (pending.size() >= kConsolePieceBytes) {
      size_t take = pending.size() - (EndsInsideColorCode(pending) ? 1 : 0);
      PrintConsole(pending.substr(0, take));
      pending.erase(0, take);
    }
  }
  PrintConsole(pending);
  NewLine();
}

// A colour code: Ctrl-C and its code character.
std::string Code(char code) {
  return std::string(1, '\x03') + code;
}

// Yellow name, blinking red "NOT", yellow again; the colour stays yellow.
void ReportMissing(const std::string& name) {
  PrintText(Code('2') + name + " " + Code('6') + "NOT" + Code('2') + " Found!");
  Beep();
  NewLine();
}

}  // namespace

void ShowArt(const std::string& name, int16_t abortable) {
  if (FileExists(name) == 0) {
    ReportMissing(name);
    return;
  }
  std::FILE* file = std::fopen(platform::FindFile(name).c_str(), "rb");
  if (file == nullptr) {
    // There but unreadable (its permissions): the dialogue goes on as for a
    // missing file rather than ending the caller's session.
    ReportMissing(name);
    return;
  }
  ArtReader art(file);
  for (;;) {
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
    // One key per line, taken whether or not it can stop the display: keys
    // typed ahead are eaten line by line.
    std::string key = GetKey();
    if ((abortable != 0 && key == " ") || art.AtEnd()) return;
    if (DoorSession.DirectVideo != 0) {
      ShowLineDirect(art);
    } else {
      ShowLineConsole(art);
    }
  }
}

}  // namespace door
