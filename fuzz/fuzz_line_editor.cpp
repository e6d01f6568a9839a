// The line editor fed any stream of keys from the caller's line and the
// sysop's keyboard: the line it hands back never exceeds its limit and holds
// only keys of its allowed set (never a control byte, which would break a
// screen line), one-key mode (length -1) takes one key of its set, and a
// caller who hangs up leaves the result untouched.
//
// The input: byte 0 the length asked for (signed), byte 1 the prompt's
// settings (below), then the keys. A byte 0xFE is followed by a local key;
// a local key 0 is followed by its scan code; 0xFE 0xFE is the line byte
// 0xFE. Every other byte is a byte from the caller.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/codec/coded_text.h"
#include "door/input/allowed_keys.h"
#include "door/input/prompt.h"
#include "door/output/text_output.h"
#include "fuzz/fuzz_call.h"

namespace {

constexpr uint8_t kLocalKey = 0xFE;

// The board's own prompts, and one made from the input.
std::string Prompt(int choice, const uint8_t*& p, const uint8_t* end) {
  switch (choice) {
    case 0:
      return "";
    case 1:
      return "What Color would you like your oneliner to be? ";
    case 2:
      // clang-format off: a colour code and the text it colours kept together
      return "(\x03"
             "8C\x03"
             "0)hange One liner, (\x03"
             "8K\x03"
             "0)olor change, "
             "(\x03"
             "8ENTER\x03"
             "0) Accepts\x03"
             "3?\x03"
             "0  ";
      // clang-format on
    default: {
      size_t n = p < end ? *p++ : 0;
      if (n > static_cast<size_t>(end - p)) n = static_cast<size_t>(end - p);
      std::string text(reinterpret_cast<const char*>(p), n);
      p += n;
      return text;
    }
  }
}

std::string Allowed(int choice, const uint8_t*& p, const uint8_t* end) {
  switch (choice) {
    case 0:
      return "";  // the default set
    case 1:
      return "0123456789";
    case 2:
      return "YyNn\r";
    default: {
      size_t n = p < end ? *p++ : 0;
      if (n > static_cast<size_t>(end - p)) n = static_cast<size_t>(end - p);
      std::string text(reinterpret_cast<const char*>(p), n);
      p += n;
      return text;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t* p = data + 2;
  const uint8_t* end = data + size;
  // Mostly line mode; -1 is one-key mode, below it a length outside the
  // design that the editor must still survive.
  const auto asked = static_cast<int16_t>(static_cast<int8_t>(data[0]));
  int16_t length = asked;
  const uint8_t settings = data[1];
  const bool watched = (settings & 0x01) != 0;
  const std::string mask = (settings & 0x02) != 0 ? "*" : "";
  std::string allowed = Allowed((settings >> 2) & 3, p, end);
  const std::string prompt = Prompt((settings >> 4) & 3, p, end);

  zindo_fuzz::Call call;
  std::string line_bytes;
  while (p < end) {
    const uint8_t byte = *p++;
    if (byte != kLocalKey) {
      line_bytes += static_cast<char>(byte);
      continue;
    }
    if (p == end) break;
    const uint8_t key = *p++;
    if (key == kLocalKey) {
      line_bytes += static_cast<char>(key);
    } else if (key == 0) {
      const char scan = p < end ? static_cast<char>(*p++) : '\x3b';
      call.machine.keyboard.Push(std::string(1, '\0') + scan);
    } else {
      call.machine.keyboard.Push(std::string(1, static_cast<char>(key)));
    }
  }
  call.machine.line.Type(line_bytes);

  const std::string untouched = "\x01untouched";
  std::string result = untouched;
  const auto ended = call.Run([&] {
    if (watched) {
      door::GetInputWatched(mask, prompt, result, length, allowed);
    } else {
      door::GetInput(mask, prompt, result, length, allowed);
    }
  });
  FUZZ_CHECK(ended != zindo_fuzz::End::kInputSpent);
  if (ended == zindo_fuzz::End::kExited) {
    FUZZ_CHECK(result == untouched);  // the caller hung up before Enter
    return 0;
  }

  if (asked == -1) {
    // One-key mode: one key of the set, as it came.
    FUZZ_CHECK(result.size() == 1 || result.size() == 2);
    FUZZ_CHECK(door::KeyAllowed(result, allowed));
    return 0;
  }
  // The length was cut so that the guide line fits after the prompt.
  const size_t visible = door::codec::StripCodes(prompt).size();
  FUZZ_CHECK(length >= 0);
  FUZZ_CHECK(static_cast<size_t>(length) + visible <= 78 || length == 0);
  const size_t limit = length != 0 ? static_cast<size_t>(length) : 1024;
  FUZZ_CHECK(result.size() <= limit);
  for (char c : result) {
    FUZZ_CHECK(door::KeyAllowed(std::string(1, c), allowed));
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
  }
  return 0;
}
