// FTN addresses from any text: a text read as an address prints as one
// that reads back the same, and a refused one gives a short reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/ftn/ftn_address.h"
#include "fuzz/fuzz_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = zindo_fuzz::Bytes(data, size);
  door::ftn::FtnAddress address;
  const std::string why = door::ftn::ParseFtnAddress(text, address);
  if (why.empty()) {
    door::ftn::FtnAddress again;
    FUZZ_CHECK(door::ftn::ParseFtnAddress(door::ftn::FtnAddressText(address), again).empty());
    FUZZ_CHECK(again == address);
  } else {
    // The quote is cut to 40 bytes, the reason is one of a few words.
    FUZZ_CHECK(why.size() <= 100);
    FUZZ_CHECK(why.find('\r') == std::string::npos && why.find('\x1b') == std::string::npos);
  }
  return 0;
}
