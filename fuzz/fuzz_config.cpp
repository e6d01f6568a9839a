// The board's configuration reader over any file a sysop may write: the
// path is one line, bounded, and the reader never crashes or ends the door.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/startup.h"
#include "fuzz/fuzz_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zindo_fuzz::Call call;
  call.dir.Write("ZINDO.CFG", zindo_fuzz::Bytes(data, size));
  board::Config config;
  FUZZ_CHECK(call.Run([&] { config = board::ReadConfig("ZINDO.CFG"); }) ==
             zindo_fuzz::End::kReturned);
  FUZZ_CHECK(config.drop_file_path.find_first_of("\r\n") == std::string::npos);
  FUZZ_CHECK(config.drop_file_path.size() <= 4096);
  return 0;
}
