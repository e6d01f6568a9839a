// The JAM reader over any pair of files: the input's first two bytes say
// how many of the rest are the text file (.jdt); the others follow a base
// header as the header file (.jhr). It never crashes or loops long, gives
// only live messages above the number asked for, at most as many as asked.
// The raw input is read as a header file too, for the base header's checks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/ftn/ftn_jam.h"
#include "fuzz/fuzz_call.h"

namespace {

void Read(const std::string& jhr, const std::string& jdt, uint32_t after, size_t most) {
  door::ftn::JamReading reading;
  (void)door::ftn::ReadJamBytes(jhr, jdt, after, most, reading);
  FUZZ_CHECK(reading.messages.size() <= most);
  for (const door::ftn::FtnMessage& message : reading.messages) {
    FUZZ_CHECK(message.number > after);
    size_t text = 0;
    for (const std::string& line : message.body) text += line.size();
    FUZZ_CHECK(text <= jdt.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = zindo_fuzz::Bytes(data, size);
  (void)door::ftn::JamCrc32(bytes);
  Read(bytes, "", 0, 100);
  if (size < 2) return 0;
  const size_t jdt_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  const std::string jdt = bytes.substr(2, jdt_size);
  std::string jhr("JAM\0", 4);
  jhr.resize(1024, '\0');
  jhr += bytes.substr(2 + jdt_size);
  Read(jhr, jdt, 0, 100);
  Read(jhr, jdt, 1, 3);
  return 0;
}
