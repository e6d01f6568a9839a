// The telnet protocol of a caller's line as two pure codecs, byte at a time
// and resumable anywhere: the decoder splits what the client sends into the
// caller's bytes and telnet commands, and answers the commands; the encoder
// doubles every byte 255 the door sends. No I/O here: the line wrapper
// (telnet_line.h) moves the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace door::codec::telnet {

constexpr uint8_t kSe = 240;    // end of a subnegotiation
constexpr uint8_t kNop = 241;   // no operation
constexpr uint8_t kSb = 250;    // start of a subnegotiation
constexpr uint8_t kWill = 251;  // the sender will use an option (or asks to)
constexpr uint8_t kWont = 252;  // the sender will not (or stops)
constexpr uint8_t kDo = 253;    // the sender asks the receiver to use an option
constexpr uint8_t kDont = 254;  // the sender asks the receiver not to
constexpr uint8_t kIac = 255;   // "interpret as command"; doubled, a data byte 255

constexpr uint8_t kOptionEcho = 1;             // the door echoes what the caller types
constexpr uint8_t kOptionSuppressGoAhead = 3;  // a key goes at once, not a line at a time
constexpr uint8_t kOptionWindowSize = 31;      // the client reports its window (NAWS)

// The most payload of one subnegotiation that is kept: a window report
// needs 4 bytes (8 with every byte doubled). The rest of a longer one,
// however long it goes on, is passed over without being kept.
constexpr size_t kMostSubnegotiationBytes = 16;

struct WindowSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const WindowSize&) const = default;
};

class Decoder {
 public:
  // What the door says as the line opens: it will echo and suppress
  // go-ahead (so the client sends each key at once and stops echoing), and
  // it asks for the client's window size, which clients report only when
  // asked. Each offer is then awaiting its answer, which gets no reply.
  std::string Opening();

  // Takes one byte from the client. Returns the caller's byte (0-255), or
  // -1 when the byte was telnet's (a command, a subnegotiation, the NUL or
  // LF after a CR). What the door must answer is appended to `replies`.
  int Take(uint8_t byte, std::string& replies);

  // The window size the client last reported, if it has.
  std::optional<WindowSize> Window() const { return window_; }

  // Whether an option is on at this end (ECHO, SGA) or at the client's (NAWS).
  bool DoorUses(uint8_t option) const { return ours_[option] == Q::kYes; }
  bool ClientUses(uint8_t option) const { return theirs_[option] == Q::kYes; }

 private:
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationCommand };
  // One side of one option, as in the "Q method": asked and awaiting the
  // answer (kWantYes, kWantNo) or settled. Only a request that changes the
  // settled state is answered, and an answer is never answered, so two
  // telnet stacks cannot keep each other talking.
  enum class Q : uint8_t { kNo, kYes, kWantYes, kWantNo };

  int TakeData(uint8_t byte);
  void TakeCommand(uint8_t byte);
  void TakeOption(uint8_t verb, uint8_t option, std::string& replies);
  void EndSubnegotiation();

  State state_ = State::kData;
  uint8_t verb_ = 0;             // the DO, DONT, WILL or WONT awaiting its option
  bool after_cr_ = false;        // the last caller's byte was CR: a NUL or LF now folds into it
  std::array<Q, 256> ours_{};    // options at the door's end (DO/DONT ask for them)
  std::array<Q, 256> theirs_{};  // options at the client's end (WILL/WONT offer them)
  // An option refused once is not refused again: a client that asks for it
  // over and over gets one answer, whatever it does.
  std::array<bool, 256> refused_ours_{};
  std::array<bool, 256> refused_theirs_{};
  std::array<uint8_t, kMostSubnegotiationBytes> sub_{};  // option, then payload
  size_t sub_size_ = 0;
  bool sub_cut_ = false;  // the subnegotiation outgrew sub_; its end is all that counts
  std::optional<WindowSize> window_;
};

// Appends `bytes` as they go on the wire: every 255 doubled, nothing else
// changed.
void Encode(std::string_view bytes, std::string& out);

}  // namespace door::codec::telnet
