// The language-file reader over any LINER.LAN: the section asked for (the
// input's first byte) is printed line by line or not at all, a missing or
// empty file ends the door with code 0, and nothing crashes or waits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/output/language_text.h"
#include "fuzz/fuzz_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zindo_fuzz::Call call;
  const auto section = static_cast<int16_t>(static_cast<int8_t>(data[0]));
  call.dir.Write("LINER.LAN", zindo_fuzz::Bytes(data + 1, size - 1));
  const auto end = call.Run([&] { door::ShowLanguageText(section); });
  FUZZ_CHECK(end != zindo_fuzz::End::kInputSpent);
  // Only a file with nothing in it ends the door.
  FUZZ_CHECK((end == zindo_fuzz::End::kExited) == (size == 1));
  return 0;
}
