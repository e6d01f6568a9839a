#include "door/platform/keyboard.h"

#include <cstdint>

namespace door::platform {
namespace {

constexpr char kEsc = '\x1b';

// clang-format off
// The PC keys that terminals send as sequences.
enum class PcKey { kNone, kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
                   kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10 };

std::string Extended(char scan_code) { return std::string{'\0', scan_code}; }

// The PC's key: byte 0 and the scan code.
std::string ScanKey(PcKey key) {
  switch (key) {
    case PcKey::kNone: return {};
    case PcKey::kUp: return Extended(72);
    case PcKey::kDown: return Extended(80);
    case PcKey::kLeft: return Extended(75);
    case PcKey::kRight: return Extended(77);
    case PcKey::kHome: return Extended(71);
    case PcKey::kEnd: return Extended(79);
    case PcKey::kPgUp: return Extended(73);
    case PcKey::kPgDn: return Extended(81);
    case PcKey::kIns: return Extended(82);
    case PcKey::kDel: return Extended(83);
    case PcKey::kF1: return Extended(59);
    case PcKey::kF2: return Extended(60);
    case PcKey::kF3: return Extended(61);
    case PcKey::kF4: return Extended(62);
    case PcKey::kF5: return Extended(63);
    case PcKey::kF6: return Extended(64);
    case PcKey::kF7: return Extended(65);
    case PcKey::kF8: return Extended(66);
    case PcKey::kF9: return Extended(67);
    case PcKey::kF10: return Extended(68);
  }
  return {};
}

// ESC [ n ~ : the editing keys and the function keys by number. The numbers
// skip 16: F6 is 17.
PcKey TildeKey(int n) {
  switch (n) {
    case 1: return PcKey::kHome;
    case 2: return PcKey::kIns;
    case 3: return PcKey::kDel;
    case 4: return PcKey::kEnd;
    case 5: return PcKey::kPgUp;
    case 6: return PcKey::kPgDn;
    case 7: return PcKey::kHome;  // Home and End of some terminals
    case 8: return PcKey::kEnd;
    case 11: return PcKey::kF1;
    case 12: return PcKey::kF2;
    case 13: return PcKey::kF3;
    case 14: return PcKey::kF4;
    case 15: return PcKey::kF5;
    case 17: return PcKey::kF6;
    case 18: return PcKey::kF7;
    case 19: return PcKey::kF8;
    case 20: return PcKey::kF9;
    case 21: return PcKey::kF10;
    default: return PcKey::kNone;
  }
}

// The final letter of ESC [ ... x or ESC O ... x: cursor keys, Home and End,
// and F1-F4 (ESC O P, or ESC [ 1 ; m P with a modifier held).
PcKey LetterKey(char final) {
  switch (final) {
    case 'A': return PcKey::kUp;
    case 'B': return PcKey::kDown;
    case 'C': return PcKey::kRight;
    case 'D': return PcKey::kLeft;
    case 'H': return PcKey::kHome;
    case 'F': return PcKey::kEnd;
    case 'P': return PcKey::kF1;
    case 'Q': return PcKey::kF2;
    case 'R': return PcKey::kF3;
    case 'S': return PcKey::kF4;
    default: return PcKey::kNone;
  }
}

// ESC [ [ x: the Linux console's F1-F5.
PcKey ConsoleFunctionKey(char final) {
  switch (final) {
    case 'A': return PcKey::kF1;
    case 'B': return PcKey::kF2;
    case 'C': return PcKey::kF3;
    case 'D': return PcKey::kF4;
    case 'E': return PcKey::kF5;
    default: return PcKey::kNone;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// clang-format on

// The key of ESC [ params final. Parameters are digits, ";" and ":" only;
// anything else ("?", "<", "$") marks a report or a mouse event, not a key.
// A second parameter is a modifier and is ignored, so Ctrl-Up is Up.
PcKey CsiKey(std::string_view params, char final) {
  int first = 0;
  bool in_first = true;
  bool has_more = false;
  for (char c : params) {
    if (IsDigit(c)) {
      // Saturates: ESC [ 99999999999 ~ must not overflow; it matches no key.
      if (in_first && first < 1000) first = first * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      in_first = false;
      has_more = true;
    } else {
      return PcKey::kNone;
    }
  }
  if (final == '~') return TildeKey(first);
  // F1-F4 in this form only come as "1;m" with a modifier; other numbers
  // before P-S are answers to queries (a cursor report ends in R).
  if (final >= 'P' && final <= 'S' && !(params.empty() || (first == 1 && has_more))) {
    return PcKey::kNone;
  }
  return LetterKey(final);
}

uint8_t Byte(char c) {
  return static_cast<uint8_t>(c);
}
bool IsFinal(char c) {
  return Byte(c) >= 0x40 && Byte(c) <= 0x7E;
}
bool IsParameterOrIntermediate(char c) {
  return Byte(c) >= 0x20 && Byte(c) <= 0x3F;
}

}  // namespace

std::string QueuedKeyboard::ReadKey() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::Feed(std::string_view bytes, double now) {
  if (bytes.empty()) return;
  if (!pending_.empty() && now - last_byte_time_ >= kEscapeWaitSeconds) {
    // What is held was complete before these bytes came: a lone ESC typed a
    // while ago stays key 27 and does not join the sequence that follows.
    while (!pending_.empty()) {
      std::string key;
      const Step step = Decode(true, key);
      if (step == Step::kKey) ready_.push_back(std::move(key));
      if (step == Step::kWait) break;  // never once timed out; kept as a guard
    }
  }
  pending_.append(bytes);
  last_byte_time_ = now;
}

std::string KeyDecoder::Next(double now) {
  if (!ready_.empty()) {
    std::string key = std::move(ready_.front());
    ready_.pop_front();
    return key;
  }
  const bool timed_out = now - last_byte_time_ >= kEscapeWaitSeconds;
  // Every step takes a key, waits, or drops at least one byte: the loop ends
  // within the bytes held.
  while (!pending_.empty()) {
    std::string key;
    switch (Decode(timed_out, key)) {
      case Step::kKey:
        return key;
      case Step::kWait:
        return {};
      case Step::kDropped:
        break;
    }
  }
  return {};
}

KeyDecoder::Step KeyDecoder::Decode(bool timed_out, std::string& key) {
  if (discarding_) {
    const char c = pending_[0];
    if (IsParameterOrIntermediate(c)) {
      pending_.erase(0, 1);
      return Step::kDropped;
    }
    discarding_ = false;
    if (IsFinal(c)) {
      pending_.erase(0, 1);
      return Step::kDropped;
    }
    // Anything else broke the sequence off and is a key of its own.
  }
  const char first = pending_[0];
  if (first != kEsc) {
    pending_.erase(0, 1);
    // Terminals send DEL for the Backspace key; the PC's Backspace is 8.
    key = first == '\x7f' ? std::string("\x08") : std::string(1, first);
    return Step::kKey;
  }
  if (pending_.size() == 1) {
    if (!timed_out) return Step::kWait;
    pending_.erase(0, 1);
    key = std::string(1, kEsc);
    return Step::kKey;
  }
  switch (pending_[1]) {
    case '[':
      return DecodeCsi(timed_out, key);
    case 'O':
      return DecodeSs3(timed_out, key);
    default:
      // ESC and a byte no sequence starts with: the sysop pressed Esc, then
      // typed; the byte comes next as its own key.
      pending_.erase(0, 1);
      key = std::string(1, kEsc);
      return Step::kKey;
  }
}

KeyDecoder::Step KeyDecoder::DecodeCsi(bool timed_out, std::string& key) {
  if (pending_.size() == 2) {
    if (!timed_out) return Step::kWait;
    // Esc, then "[" typed after the pause: two keys.
    pending_.erase(0, 1);
    key = std::string(1, kEsc);
    return Step::kKey;
  }
  if (pending_[2] == '[') {
    if (pending_.size() == 3) {
      if (!timed_out) return Step::kWait;
      pending_.clear();
      return Step::kDropped;
    }
    const PcKey pc = ConsoleFunctionKey(pending_[3]);
    pending_.erase(0, 4);
    key = ScanKey(pc);
    return key.empty() ? Step::kDropped : Step::kKey;
  }
  size_t i = 2;
  for (; i < pending_.size() && i < kMaxSequence; ++i) {
    const char c = pending_[i];
    if (IsFinal(c)) {
      const PcKey pc = CsiKey(std::string_view(pending_).substr(2, i - 2), c);
      pending_.erase(0, i + 1);
      key = ScanKey(pc);
      return key.empty() ? Step::kDropped : Step::kKey;
    }
    if (!IsParameterOrIntermediate(c)) {
      // A control byte or ESC broke the sequence off: drop what came before
      // it and read the byte afresh.
      pending_.erase(0, i);
      return Step::kDropped;
    }
  }
  if (i >= kMaxSequence) {
    pending_.erase(0, i);
    discarding_ = true;
    return Step::kDropped;
  }
  if (!timed_out) return Step::kWait;
  pending_.clear();  // a sequence cut short is dropped, not typed
  return Step::kDropped;
}

KeyDecoder::Step KeyDecoder::DecodeSs3(bool timed_out, std::string& key) {
  if (pending_.size() == 2) {
    if (!timed_out) return Step::kWait;
    // Esc, then "O" typed after the pause: two keys.
    pending_.erase(0, 1);
    key = std::string(1, kEsc);
    return Step::kKey;
  }
  // Some terminals put a modifier between the O and the letter (ESC O 5 P).
  size_t i = 2;
  for (; i < pending_.size() && i < kMaxSequence; ++i) {
    const char c = pending_[i];
    if (IsDigit(c) || c == ';') continue;
    if (IsFinal(c)) {
      const PcKey pc = LetterKey(c);
      pending_.erase(0, i + 1);
      key = ScanKey(pc);
      return key.empty() ? Step::kDropped : Step::kKey;
    }
    pending_.erase(0, i);
    return Step::kDropped;
  }
  if (i >= kMaxSequence) {
    pending_.erase(0, i);
    discarding_ = true;
    return Step::kDropped;
  }
  if (!timed_out) return Step::kWait;
  pending_.clear();
  return Step::kDropped;
}

}  // namespace door::platform
