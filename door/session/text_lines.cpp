#include "door/session/text_lines.h"

#include <array>
#include <string_view>
#include <utility>

#include "door/platform/files.h"
#include "door/platform/read_some.h"

namespace door {
namespace {

// One read's worth. The file is taken in pieces of this size and no more, so
// asking for the first lines of a huge file reads little more than them.
constexpr size_t kReadChunk = 8192;

// A name without a directory is looked up in the current directory; a path
// has each of its components matched without regard to case.
std::string Locate(const std::string& name) {
  if (name.find('/') == std::string::npos) return platform::FindFile(name);
  return platform::ResolvePath(name);
}

// Adds to a line without letting its buffer grow past the line's bound.
void AppendBounded(std::string& line, const char* bytes, size_t count, size_t max_bytes) {
  size_t room = max_bytes - line.size();
  if (count > room) count = room;
  if (count == 0) return;
  size_t needed = line.size() + count;
  if (needed > line.capacity()) {
    size_t grown = line.capacity() * 2;
    if (grown < needed) grown = needed;
    if (grown > max_bytes) grown = max_bytes;
    // A fresh buffer of exactly that size: one grown in place may be
    // rounded up to twice its old size, past the bound.
    std::string bigger;
    bigger.reserve(grown);
    bigger.append(line);
    line.swap(bigger);
  }
  line.append(bytes, count);
}

// Cuts bytes, given in pieces, into lines: the one rule for a file and for
// bytes in memory.
class LineSplitter {
 public:
  LineSplitter(size_t max_lines, size_t max_line_bytes)
      : max_lines_(max_lines), max_line_bytes_(max_line_bytes), done_(max_lines == 0) {}

  bool Done() const { return done_; }

  void Feed(std::string_view piece) {
    const char* p = piece.data();
    const char* end = p + piece.size();
    while (!done_ && p < end) {
      if (after_cr_) {
        after_cr_ = false;
        if (*p == '\n') {
          ++p;
          continue;
        }
      }
      const char* stop = p;
      while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
      if (stop > p) {
        line_started_ = true;
        AppendBounded(line_, p, static_cast<size_t>(stop - p), max_line_bytes_);
      }
      if (stop == end) break;  // the line goes on in the next piece
      lines_.push_back(std::move(line_));
      line_ = std::string();
      line_started_ = false;
      after_cr_ = *stop == '\r';
      p = stop + 1;
      if (lines_.size() >= max_lines_) done_ = true;
    }
  }

  std::vector<std::string> Finish() {
    // A last line that the file does not end still counts.
    if (!done_ && line_started_) lines_.push_back(std::move(line_));
    return std::move(lines_);
  }

 private:
  size_t max_lines_;
  size_t max_line_bytes_;
  std::vector<std::string> lines_;
  std::string line_;
  bool line_started_ = false;  // bytes of a line without its end yet
  bool after_cr_ = false;      // a CR ended the last line; an LF now belongs to it
  bool done_;
};

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& name, size_t max_lines,
                                       size_t max_line_bytes) {
  std::vector<std::string> lines;
  if (name.empty() || max_lines == 0) return lines;

  // Read-only and shared: the BBS may still hold the file open. Only a plain
  // file has lines; a FIFO or a device left under the name would hold the
  // door waiting for bytes that never come.
  std::string error;
  const platform::FileHandle file = platform::OpenPlainFile(
      Locate(name), platform::OpenFor::kRead, false, 0, error, platform::LinkAtName::kFollowed);
  if (!file) return lines;
  return ReadTextLinesFrom(file.fd(), max_lines, max_line_bytes);
}

std::vector<std::string> ReadTextLinesFrom(int fd, size_t max_lines, size_t max_line_bytes) {
  LineSplitter splitter(max_lines, max_line_bytes);
  std::array<char, kReadChunk> chunk;
  while (!splitter.Done()) {
    const platform::ReadResult got = platform::ReadSome(fd, chunk.data(), chunk.size());
    if (got.kind != platform::ReadResult::kBytes) break;  // the end, or nothing more to be had
    splitter.Feed(std::string_view(chunk.data(), got.bytes));
  }
  return splitter.Finish();
}

std::vector<std::string> SplitTextLines(std::string_view bytes, size_t max_lines,
                                        size_t max_line_bytes) {
  LineSplitter splitter(max_lines, max_line_bytes);
  splitter.Feed(bytes);
  return splitter.Finish();
}

}  // namespace door
