#include "door/codec/key_decoder.h"

#include <cstdint>

#include "door/codec/decimal.h"

namespace door::codec {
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
    case PcKey::kUp: return Extended(kScanUp);
    case PcKey::kDown: return Extended(kScanDown);
    case PcKey::kLeft: return Extended(kScanLeft);
    case PcKey::kRight: return Extended(kScanRight);
    case PcKey::kHome: return Extended(kScanHome);
    case PcKey::kEnd: return Extended(kScanEnd);
    case PcKey::kPgUp: return Extended(kScanPgUp);
    case PcKey::kPgDn: return Extended(kScanPgDn);
    case PcKey::kIns: return Extended(kScanIns);
    case PcKey::kDel: return Extended(kScanDel);
    case PcKey::kF1: return Extended(kScanF1);
    case PcKey::kF2: return Extended(kScanF1 + 1);
    case PcKey::kF3: return Extended(kScanF1 + 2);
    case PcKey::kF4: return Extended(kScanF1 + 3);
    case PcKey::kF5: return Extended(kScanF1 + 4);
    case PcKey::kF6: return Extended(kScanF1 + 5);
    case PcKey::kF7: return Extended(kScanF1 + 6);
    case PcKey::kF8: return Extended(kScanF1 + 7);
    case PcKey::kF9: return Extended(kScanF1 + 8);
    case PcKey::kF10: return Extended(kScanF1 + 9);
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

// ESC O x from a keypad in application mode: the character its key shows,
// or 0 for a byte that is no keypad key.
char KeypadChar(char final) {
  switch (final) {
    case 'M': return '\r';  // Enter
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return final >= 'p' && final <= 'y' ? static_cast<char>('0' + (final - 'p')) : '\0';
  }
}

// clang-format on

// The key of ESC [ params final. Parameters are digits, ";" and ":" only;
// anything else ("?", "<", "$") marks a report or a mouse event, not a key.
// A second parameter is a modifier and is ignored, so Ctrl-Up is Up.
PcKey CsiKey(std::string_view params, char final) {
  for (char c : params) {
    if (!IsDecimalDigit(c) && c != ';' && c != ':') return PcKey::kNone;
  }
  // Saturates: ESC [ 99999999999 ~ must not overflow; it matches no key.
  uint32_t number = 0;
  const size_t digits = LeadingDecimal(params, 1000, number);
  const int first = static_cast<int>(number);
  const bool has_more = digits < params.size();  // a separator follows
  if (final == '~') return TildeKey(first);
  // SyncTERM's and the ANSI-BBS terminals' End; with a number it is no key.
  if (final == 'K') return params.empty() ? PcKey::kEnd : PcKey::kNone;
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

namespace {

KeyStep DecodeCsi(KeyScan& scan, bool timed_out, std::string& key);
KeyStep DecodeSs3(KeyScan& scan, bool timed_out, std::string& key);

// Esc was pressed on its own; the bytes after it come next as keys of
// their own.
KeyStep EscapeAlone(KeyScan& scan, std::string& key) {
  scan.pending.erase(0, 1);
  key = std::string(1, kEsc);
  return KeyStep::kKey;
}

// ESC "[" or ESC "O" and nothing after it yet: Esc, then the "[" or "O"
// typed after the pause, once no more is coming.
KeyStep IntroducerAlone(KeyScan& scan, bool timed_out, std::string& key) {
  if (!timed_out) return KeyStep::kWait;
  return EscapeAlone(scan, key);
}

// A sequence read to byte `i` without its final byte: garbage once it is
// longer than any key's (the rest of it is thrown away as it comes), else
// more may come, or, with no more coming, a sequence cut short, dropped
// rather than typed.
KeyStep Unfinished(KeyScan& scan, size_t i, bool timed_out) {
  if (i >= kMaxKeySequence) {
    scan.pending.erase(0, i);
    scan.discarding = true;
    return KeyStep::kDropped;
  }
  if (!timed_out) return KeyStep::kWait;
  scan.pending.clear();
  return KeyStep::kDropped;
}

}  // namespace

KeyStep DecodeKey(KeyScan& scan, bool timed_out, std::string& key) {
  std::string& pending = scan.pending;
  if (scan.discarding) {
    const char c = pending[0];
    if (IsParameterOrIntermediate(c)) {
      pending.erase(0, 1);
      return KeyStep::kDropped;
    }
    scan.discarding = false;
    if (IsFinal(c)) {
      pending.erase(0, 1);
      return KeyStep::kDropped;
    }
    // Anything else broke the sequence off and is a key of its own.
  }
  const char first = pending[0];
  if (first != kEsc) {
    pending.erase(0, 1);
    // Terminals send DEL for the Backspace key; the PC's Backspace is 8.
    key = first == '\x7f' ? std::string("\x08") : std::string(1, first);
    return KeyStep::kKey;
  }
  if (pending.size() == 1) {
    if (!timed_out) return KeyStep::kWait;
    return EscapeAlone(scan, key);
  }
  switch (pending[1]) {
    case '[':
      return DecodeCsi(scan, timed_out, key);
    case 'O':
      return DecodeSs3(scan, timed_out, key);
    default:
      // ESC and a byte no sequence starts with: Esc was pressed, then a key
      // typed (or Alt held); the byte comes next as its own key.
      return EscapeAlone(scan, key);
  }
}

namespace {

KeyStep DecodeCsi(KeyScan& scan, bool timed_out, std::string& key) {
  std::string& pending = scan.pending;
  if (pending.size() == 2) return IntroducerAlone(scan, timed_out, key);
  if (pending[2] == '[') {
    if (pending.size() == 3) {
      if (!timed_out) return KeyStep::kWait;
      pending.clear();
      return KeyStep::kDropped;
    }
    const PcKey pc = ConsoleFunctionKey(pending[3]);
    pending.erase(0, 4);
    key = ScanKey(pc);
    return key.empty() ? KeyStep::kDropped : KeyStep::kKey;
  }
  size_t i = 2;
  for (; i < pending.size() && i < kMaxKeySequence; ++i) {
    const char c = pending[i];
    if (IsFinal(c)) {
      const PcKey pc = CsiKey(std::string_view(pending).substr(2, i - 2), c);
      pending.erase(0, i + 1);
      key = ScanKey(pc);
      return key.empty() ? KeyStep::kDropped : KeyStep::kKey;
    }
    if (!IsParameterOrIntermediate(c)) {
      // A control byte or ESC broke the sequence off: drop what came before
      // it and read the byte afresh.
      pending.erase(0, i);
      return KeyStep::kDropped;
    }
  }
  return Unfinished(scan, i, timed_out);
}

KeyStep DecodeSs3(KeyScan& scan, bool timed_out, std::string& key) {
  std::string& pending = scan.pending;
  if (pending.size() == 2) return IntroducerAlone(scan, timed_out, key);
  // Some terminals put a modifier between the O and the letter (ESC O 5 P).
  size_t i = 2;
  for (; i < pending.size() && i < kMaxKeySequence; ++i) {
    const char c = pending[i];
    if (IsDecimalDigit(c) || c == ';') continue;
    if (IsFinal(c)) {
      const PcKey pc = LetterKey(c);
      if (pc == PcKey::kNone && i == 2) {
        if (const char typed = KeypadChar(c)) {
          pending.erase(0, 3);
          key = std::string(1, typed);
          return KeyStep::kKey;
        }
        // ESC O and a byte that is no key: Esc pressed, then "O" and the
        // byte typed at once. Text is never swallowed: the two bytes come
        // next as keys of their own.
        return EscapeAlone(scan, key);
      }
      pending.erase(0, i + 1);
      key = ScanKey(pc);
      return key.empty() ? KeyStep::kDropped : KeyStep::kKey;
    }
    pending.erase(0, i);
    return KeyStep::kDropped;
  }
  return Unfinished(scan, i, timed_out);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, double now) {
  if (bytes.empty()) return;
  if (!scan_.pending.empty() && now - last_byte_time_ >= kEscapeWaitSeconds) {
    // What is held was complete before these bytes came: a lone ESC typed a
    // while ago stays key 27 and does not join the sequence that follows.
    for (std::string key = Decode(true); !key.empty(); key = Decode(true)) {
      ready_.push_back(std::move(key));
    }
  }
  FeedWaiting(bytes, now);
}

void KeyDecoder::FeedWaiting(std::string_view bytes, double now) {
  if (bytes.empty()) return;
  scan_.pending.append(bytes);
  last_byte_time_ = now;
}

double KeyDecoder::SecondsToFinal(double now) const {
  if (!ready_.empty()) return 0;
  if (scan_.pending.empty()) return kNothingHeld;
  return last_byte_time_ + kEscapeWaitSeconds - now;
}

std::string KeyDecoder::Next(double now) {
  return Take(now - last_byte_time_ >= kEscapeWaitSeconds);
}

std::string KeyDecoder::NextWhole() {
  return Take(false);
}

std::string KeyDecoder::Release() {
  std::string held = std::move(scan_.pending);
  scan_ = KeyScan{};
  last_byte_time_ = 0;
  return held;
}

std::string KeyDecoder::Take(bool timed_out) {
  if (ready_.empty()) return Decode(timed_out);
  std::string key = std::move(ready_.front());
  ready_.pop_front();
  return key;
}

std::string KeyDecoder::Decode(bool timed_out) {
  // Every step takes a key, waits, or drops at least one byte: the loop ends
  // within the bytes held, and once timed out it never waits.
  while (!scan_.pending.empty()) {
    std::string key;
    switch (DecodeKey(scan_, timed_out, key)) {
      case KeyStep::kKey:
        return key;
      case KeyStep::kWait:
        return {};
      case KeyStep::kDropped:
        break;
    }
  }
  return {};
}

}  // namespace door::codec
