// Puts a packet where a tosser picks it up: a new file named by 8 hex
// digits and ".pkt" in the tosser's inbound directory, appearing whole or
// not at all. The bytes come from WriteFtnPacket; this unit only places them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace door::ftn {

// Names tried past the first before giving up: more than a burst of
// packets made in one second by every node of a BBS.
inline constexpr int kPacketNameTries = 1000;
// The temporary file's name starts with this; it does not end in ".pkt",
// so a tosser scanning the directory never takes a half-written packet.
inline constexpr const char* kPacketTempPrefix = "tmp-pkt-";

// "0000abcd.pkt": the name of packet `number`, hex digits in small letters.
std::string PacketFileName(uint32_t number);

// Writes `bytes` to the first of PacketFileName(first), (first + 1), ...
// that nothing in `directory` bears, through a temporary file that is
// flushed and given the name only where none is (MakeNewFile): two writers
// that pick the same name in the same instant get one each, and no packet
// is ever written over. `first` is the caller's start, e.g.
// NextMsgidSerial's value or the clock's seconds. Sets `path` and returns
// "" on success, else why.
std::string WritePacketFile(const std::string& directory, std::string_view bytes, uint32_t first,
                            std::string& path);

}  // namespace door::ftn
