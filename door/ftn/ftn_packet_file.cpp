/*
 * Puts packet bytes under the first free name counted up from a start number; MakeNewFile creates
 * the file, while this code picks the candidates and words the failure.
 */
#include "door/ftn/ftn_packet_file.h"

#include <cstdio>

#include "door/platform/files.h"

namespace door::ftn {

std::string PacketFileName(uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.pkt", number);
  return name;
}

std::string WritePacketFile(const std::string& directory, std::string_view bytes, uint32_t first,
                            std::string& path) {
  path.clear();
  const std::string dir =
      directory.empty() || directory.back() == '/' ? directory : directory + "/";
  for (int tried = 0; tried <= kPacketNameTries; ++tried) {
    // The unsigned sum wraps, so a start of ffffffff is followed by 00000000.
    const std::string candidate = dir + PacketFileName(first + static_cast<uint32_t>(tried));
    std::string error;
    // Only a taken name leads to the next number; another failure would meet every candidate
    // alike.
    switch (platform::MakeNewFile(candidate, bytes, kPacketTempPrefix, error)) {
      case platform::NewFile::kMade:
        path = candidate;
        return {};
      case platform::NewFile::kTaken:
        continue;
      case platform::NewFile::kFailed:
        return error;
    }
  }
  return (dir.empty() ? std::string(".") : dir) + ": no free packet name from " +
         PacketFileName(first) + " in " + std::to_string(kPacketNameTries + 1) + " tries";
}

}  // namespace door::ftn
