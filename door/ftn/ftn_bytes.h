// The byte fields FTN files are made of: little-endian words and double
// words, texts that end at their first NUL, the message fields' widths.
// For the codecs of this folder; the caller has checked that the bytes are
// there. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace door::ftn {

// The most bytes a message's DateTime and name fields take, their NUL
// counted: the same in packed and in stored messages.
inline constexpr size_t kDateTimeBytes = 20;
inline constexpr size_t kToBytes = 36;
inline constexpr size_t kFromBytes = 36;
inline constexpr size_t kSubjectBytes = 72;

// The little-endian word (double word) at `at`.
inline uint16_t Le16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}
inline uint32_t Le32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(Le16(bytes, at)) | static_cast<uint32_t>(Le16(bytes, at + 2)) << 16;
}

// Appends `value` as a little-endian word.
inline void PutLe16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// The text of a field up to its first NUL, or all of it without one.
inline std::string NulEnded(std::string_view field) {
  return std::string(field.substr(0, field.find('\0')));
}

}  // namespace door::ftn
