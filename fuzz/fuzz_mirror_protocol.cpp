// The mirror's reader over any bytes a stranger at the door's socket (or a
// broken door, for a viewer) may send, cut into reads anywhere: the bodies
// are those a plain reading of the stream gives, each 1 to the reader's
// bound long, a broken stream stays broken and holds nothing, and the
// reader never holds more than one unfinished message once drained. Each
// body decodes to a well-formed key, frame or changes, or to nothing, and
// what decodes encodes back to the same screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/codec/mirror_protocol.h"
#include "door/codec/screen.h"
#include "fuzz/fuzz_call.h"

namespace {

using door::codec::MirrorReader;

// The bodies of a whole stream, read plainly, and whether it broke.
struct Plain {
  std::vector<std::string> bodies;
  bool broken = false;
};

Plain ReadPlainly(std::string_view stream, size_t max_body) {
  Plain plain;
  size_t at = 0;
  while (stream.size() - at >= 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(stream.data() + at);
    const uint64_t size =
        (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | uint64_t{p[3]};
    if (size == 0 || size > max_body) {
      plain.broken = true;
      return plain;
    }
    if (stream.size() - at - 4 < size) break;
    plain.bodies.emplace_back(stream.substr(at + 4, size));
    at += 4 + size;
  }
  return plain;
}

void CheckBody(const std::string& body) {
  const std::string key = door::codec::DecodeMirrorKey(body);
  if (!key.empty()) {
    FUZZ_CHECK(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
    FUZZ_CHECK(door::codec::EncodeMirrorKey(key).substr(4) == body);
  }
  door::codec::Frame frame;
  if (door::codec::DecodeMirrorFrame(body, frame)) {
    FUZZ_CHECK(body.size() == door::codec::kMirrorFrameBody);
    FUZZ_CHECK(frame.row >= 1 && frame.row <= door::codec::kScreenRows);
    FUZZ_CHECK(frame.col >= 1 && frame.col <= door::codec::kScreenCols);
    // The cells come back byte for byte; the cursor as clamped.
    const std::string again = door::codec::EncodeMirrorFrame(frame).substr(4);
    FUZZ_CHECK(again.size() == body.size());
    FUZZ_CHECK(again.compare(0, body.size() - 3, body, 0, body.size() - 3) == 0);
  }
  // Changes applied to a screen: the cursor stays on it, and what the door
  // would send for that same change brings the screen there too.
  const door::codec::Frame base;
  door::codec::Frame changed = base;
  if (door::codec::ApplyMirrorChanges(body, changed)) {
    FUZZ_CHECK(changed.row >= 1 && changed.row <= door::codec::kScreenRows);
    FUZZ_CHECK(changed.col >= 1 && changed.col <= door::codec::kScreenCols);
    const std::string update = door::codec::EncodeMirrorUpdate(&base, changed);
    FUZZ_CHECK(update.size() <= 4 + door::codec::kMirrorFrameBody);
    const std::string_view sent = std::string_view(update).substr(4);
    door::codec::Frame again = base;
    FUZZ_CHECK(sent[0] == door::codec::kMirrorChanges
                   ? door::codec::ApplyMirrorChanges(sent, again)
                   : door::codec::DecodeMirrorFrame(sent, again));
    FUZZ_CHECK(again == changed);
  } else {
    FUZZ_CHECK(changed == base);  // a body refused changes nothing
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The door's reader of a viewer's keys, or a viewer's reader of frames.
  const size_t max_body =
      data[0] % 2 == 0 ? door::codec::kMirrorMaxKeyBody : door::codec::kMirrorMaxBody;
  const uint8_t cut_seed = data[1];
  const std::string stream = zindo_fuzz::Bytes(data + 2, size - 2);
  const Plain plain = ReadPlainly(stream, max_body);

  MirrorReader reader(max_body);
  std::vector<std::string> bodies;
  bool broken = false;
  size_t at = 0;
  size_t piece = 1 + cut_seed % 7;
  while (at < stream.size()) {
    const size_t take = std::min(piece, stream.size() - at);
    reader.Feed(std::string_view(stream).substr(at, take));
    at += take;
    piece = 1 + (piece * 31 + cut_seed) % 97;  // reads of ever other sizes
    std::string body;
    for (;;) {
      const MirrorReader::Next next = reader.Take(body);
      if (next == MirrorReader::Next::kNothing) break;
      if (next == MirrorReader::Next::kBroken) {
        broken = true;
        break;
      }
      FUZZ_CHECK(!broken);
      FUZZ_CHECK(!body.empty() && body.size() <= max_body);
      bodies.push_back(body);
      CheckBody(body);
    }
    // Drained: at most one unfinished message is held, and a broken stream
    // holds nothing and stays broken.
    if (broken) {
      FUZZ_CHECK(reader.Held() == 0);
      FUZZ_CHECK(reader.Take(body) == MirrorReader::Next::kBroken);
    } else {
      FUZZ_CHECK(reader.Held() < 4 + max_body);
    }
  }
  FUZZ_CHECK(broken == plain.broken);
  FUZZ_CHECK(bodies == plain.bodies);
  return 0;
}
