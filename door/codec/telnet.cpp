#include "door/codec/telnet.h"

namespace door::codec::telnet {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;

// The options the door takes: it echoes and suppresses go-ahead at its end,
// and lets the client report its window. Everything else is refused.
bool DoorTakes(uint8_t option) {
  return option == kOptionEcho || option == kOptionSuppressGoAhead;
}
bool ClientMayUse(uint8_t option) {
  return option == kOptionWindowSize;
}

void Append(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::string Decoder::Opening() {
  std::string bytes;
  ours_[kOptionEcho] = Q::kWantYes;
  Append(bytes, kWill, kOptionEcho);
  ours_[kOptionSuppressGoAhead] = Q::kWantYes;
  Append(bytes, kWill, kOptionSuppressGoAhead);
  theirs_[kOptionWindowSize] = Q::kWantYes;
  Append(bytes, kDo, kOptionWindowSize);
  return bytes;
}

int Decoder::Take(uint8_t byte, std::string& replies) {
  switch (state_) {
    case State::kData:
      if (byte == kIac) {
        state_ = State::kCommand;
        return -1;
      }
      return TakeData(byte);
    case State::kCommand:
      if (byte == kIac) {
        state_ = State::kData;
        return TakeData(kIac);  // IAC IAC: the caller's byte 255
      }
      TakeCommand(byte);
      return -1;
    case State::kOption:
      TakeOption(verb_, byte, replies);
      state_ = State::kData;
      return -1;
    case State::kSubnegotiation:
      if (byte == kIac) {
        state_ = State::kSubnegotiationCommand;
      } else if (sub_size_ < sub_.size()) {
        sub_[sub_size_++] = byte;
      } else {
        sub_cut_ = true;
      }
      return -1;
    case State::kSubnegotiationCommand:
      if (byte == kIac) {  // a doubled 255 inside the payload
        state_ = State::kSubnegotiation;
        if (sub_size_ < sub_.size()) {
          sub_[sub_size_++] = kIac;
        } else {
          sub_cut_ = true;
        }
        return -1;
      }
      if (byte == kSe) {
        EndSubnegotiation();
        state_ = State::kData;
        return -1;
      }
      // Any other command inside a subnegotiation means its end was lost:
      // the subnegotiation is dropped and the command taken as one, so a
      // client that never ends one cannot silence the caller for good.
      state_ = State::kCommand;
      TakeCommand(byte);
      return -1;
  }
  return -1;
}

int Decoder::TakeData(uint8_t byte) {
  // A telnet client ends a line with CR NUL or CR LF; the door's prompts
  // want the CR alone, as a modem caller's Enter gives it.
  if (after_cr_) {
    after_cr_ = false;
    if (byte == kNul || byte == kLf) return -1;
  }
  if (byte == kCr) after_cr_ = true;
  return byte;
}

void Decoder::TakeCommand(uint8_t byte) {
  switch (byte) {
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      state_ = State::kOption;
      return;
    case kSb:
      sub_size_ = 0;
      sub_cut_ = false;
      state_ = State::kSubnegotiation;
      return;
    default:
      // NOP, GA, AYT, BRK, IP, AO, EC, EL, DM, a stray SE and every byte a
      // command cannot be: nothing for the caller's keys, nothing to answer.
      state_ = State::kData;
      return;
  }
}

void Decoder::TakeOption(uint8_t verb, uint8_t option, std::string& replies) {
  const bool asks_door = verb == kDo || verb == kDont;
  const bool wants_on = verb == kDo || verb == kWill;
  Q& state = asks_door ? ours_[option] : theirs_[option];
  bool& refused = asks_door ? refused_ours_[option] : refused_theirs_[option];
  const bool taken = asks_door ? DoorTakes(option) : ClientMayUse(option);
  // The door's own words: WILL/WONT for its end, DO/DONT for the client's.
  const uint8_t yes = asks_door ? kWill : kDo;
  const uint8_t no = asks_door ? kWont : kDont;
  switch (state) {
    case Q::kNo:
      if (!wants_on) return;  // already off: nothing changes, nothing to say
      if (taken) {
        state = Q::kYes;
        Append(replies, yes, option);
      } else if (!refused) {
        refused = true;
        Append(replies, no, option);
      }
      return;
    case Q::kYes:
      if (wants_on) return;  // already on
      state = Q::kNo;
      Append(replies, no, option);  // going off is acknowledged once
      return;
    case Q::kWantYes:
    case Q::kWantNo:
      // The answer to the door's own offer: settled, and never answered.
      state = wants_on && state == Q::kWantYes ? Q::kYes : Q::kNo;
      return;
  }
}

void Decoder::EndSubnegotiation() {
  // IAC SB NAWS <width: 2 bytes> <height: 2 bytes> IAC SE, high byte first.
  if (!sub_cut_ && sub_size_ == 5 && sub_[0] == kOptionWindowSize) {
    window_ = WindowSize{sub_[1] * 256 + sub_[2], sub_[3] * 256 + sub_[4]};
  }
  sub_size_ = 0;
  sub_cut_ = false;
}

void Encode(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    out += c;
    if (static_cast<uint8_t>(c) == kIac) out += c;
  }
}

}  // namespace door::codec::telnet
