// The stored-message reader over any file's bytes: it never crashes, and
// every field it gives fits its place in the header.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/ftn/ftn_msg.h"
#include "fuzz/fuzz_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zindo_fuzz::Bytes(data, size);
  door::ftn::FtnMessage message;
  door::ftn::FtnMsgHeader header;
  const std::string why = door::ftn::ReadMsgBytes(bytes, message, &header);
  FUZZ_CHECK(why.empty() == (bytes.size() >= 190));
  if (!why.empty()) return 0;
  FUZZ_CHECK(message.from.size() <= 36 && message.to.size() <= 36);
  FUZZ_CHECK(message.subject.size() <= 72 && message.date_text.size() <= 20);
  FUZZ_CHECK(message.area.empty());
  size_t text = 0;
  for (const std::string& line : message.body) text += line.size();
  for (const std::string& line : message.kludges) text += line.size();
  FUZZ_CHECK(text <= bytes.size() - 190);
  (void)door::ftn::IsHighWaterMark(message);
  return 0;
}
