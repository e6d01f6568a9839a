#include "door/output/art_file.h"

#include <cstring>

#include "door/codec/coded_text.h"
#include "door/link/carrier_watch.h"
#include "door/link/key_poll.h"
#include "door/output/text_output.h"
#include "door/platform/files.h"
#include "door/platform/read_some.h"
#include "door/session/door_session.h"
#include "door/session/file_exists.h"

namespace door {
namespace {

constexpr char kCarriageReturn = '\x0d';
constexpr char kLineFeed = '\x0a';
constexpr char kCtrlZ = '\x1a';  // the end of a DOS text file; a description record may follow

}  // namespace

std::unique_ptr<ArtFile> ArtFile::Open(const std::string& name) {
  std::string error;
  platform::FileHandle file =
      platform::OpenPlainFile(platform::FindFile(name), platform::OpenFor::kRead, false, 0, error,
                              platform::LinkAtName::kFollowed);
  if (!file) return nullptr;
  return std::unique_ptr<ArtFile>(new ArtFile(file.Release()));
}

ArtFile::~ArtFile() {
  platform::FileHandle closing(fd_);  // given back to a handle, which closes it
}

std::string_view ArtFile::NextPiece(bool& line_ended) {
  line_ended = false;
  if (!Fill()) {
    line_ended = true;  // a last line without CR ends with the file
    return {};
  }
  const size_t start = pos_;
  // The line's end, or the file's, whichever comes first in what is read.
  const char* const from = block_.data() + start;
  const size_t left = length_ - start;
  const auto* cr = static_cast<const char*>(std::memchr(from, kCarriageReturn, left));
  const size_t before_cr = cr ? static_cast<size_t>(cr - from) : left;
  if (const auto* eof = static_cast<const char*>(std::memchr(from, kCtrlZ, before_cr))) {
    pos_ = start + static_cast<size_t>(eof - from);
    ended_ = true;
    line_ended = true;
    return std::string_view(from, pos_ - start);
  }
  if (cr) {
    pos_ = start + before_cr + 1;
    drop_line_feed_ = true;
    line_ended = true;
    return std::string_view(from, before_cr);
  }
  pos_ = length_;
  return std::string_view(from, left);
}

bool ArtFile::Fill() {
  for (;;) {
    if (ended_) return false;
    if (pos_ == length_) {
      pos_ = 0;
      length_ = 0;
      const platform::ReadResult got = platform::ReadSome(fd_, block_.data(), block_.size());
      if (got.kind != platform::ReadResult::kBytes) {
        ended_ = true;  // end of file, or a read error: show no more
        return false;
      }
      length_ = got.bytes;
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

void ReportMissingFile(const std::string& name) {
  using codec::CodedColor;
  PrintText(CodedColor('2') + name + " " + CodedColor('6') + "NOT" + CodedColor('2') + " Found!");
  Beep();
  NewLine();
}

void ShowFileByLine(const std::string& name, int16_t abortable,
                    const std::function<void(ArtFile&)>& show_line) {
  if (FileExists(name) == 0) {
    ReportMissingFile(name);
    return;
  }
  const auto file = ArtFile::Open(name);
  if (!file) {
    // There but unreadable (its permissions): the dialogue goes on as for a
    // missing file rather than ending the caller's session.
    ReportMissingFile(name);
    return;
  }
  for (;;) {
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return;
    // One key per line, taken whether or not it can stop the display: keys
    // typed ahead are eaten line by line.
    const std::string key = GetKey();
    if ((abortable != 0 && key == " ") || file->AtEnd()) return;
    show_line(*file);
  }
}

}  // namespace door
