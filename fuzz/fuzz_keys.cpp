// The key decoder over any bytes a terminal (the sysop's, or a caller's)
// may send, with pauses anywhere: every step takes a key, waits, or drops
// at least a byte, and waits only while more bytes may come; what it holds
// stays within one sequence's bound; every key is one byte (DEL given as
// Backspace) or byte 0 and a PC scan code; the keys do not depend on how
// the bytes were cut into reads; and text without ESC comes through whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/codec/key_decoder.h"
#include "fuzz/fuzz_call.h"

namespace {

using door::codec::DecodeKey;
using door::codec::KeyDecoder;
using door::codec::KeyScan;
using door::codec::KeyStep;
using door::codec::kMaxKeySequence;

bool WellFormed(const std::string& key) {
  if (key.size() == 1) return key[0] != '\x7f';
  if (key.size() != 2 || key[0] != '\0') return false;
  const int scan = static_cast<uint8_t>(key[1]);
  return (scan >= 59 && scan <= 68) ||  // F1-F10
         (scan >= 71 && scan <= 73) ||  // Home, Up, PgUp
         scan == 75 || scan == 77 ||    // Left, Right
         (scan >= 79 && scan <= 83);    // End, Down, PgDn, Ins, Del
}

// One step, checked: what it promises about the bytes it takes.
KeyStep Step(KeyScan& scan, bool timed_out, std::vector<std::string>& keys) {
  const size_t before = scan.pending.size();
  std::string key;
  const KeyStep step = DecodeKey(scan, timed_out, key);
  switch (step) {
    case KeyStep::kKey:
      FUZZ_CHECK(WellFormed(key));
      FUZZ_CHECK(scan.pending.size() < before);
      keys.push_back(key);
      break;
    case KeyStep::kDropped:
      FUZZ_CHECK(scan.pending.size() < before);
      break;
    case KeyStep::kWait:
      FUZZ_CHECK(!timed_out);
      FUZZ_CHECK(scan.pending.size() == before);
      break;
  }
  return step;
}

void Drain(KeyScan& scan, bool timed_out, std::vector<std::string>& keys) {
  while (!scan.pending.empty() && Step(scan, timed_out, keys) != KeyStep::kWait) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Bit i of the first byte: a pause after the byte at i (mod 8).
  const uint8_t pauses = data[0];
  const std::string bytes = zindo_fuzz::Bytes(data + 1, size - 1);

  // As the caller's line is read: a byte at a time, a key taken as soon as
  // it is whole, held bytes given up after a pause.
  KeyScan scan;
  std::vector<std::string> keys;
  std::vector<std::string> unpaused;
  KeyScan whole;
  for (size_t i = 0; i < bytes.size(); ++i) {
    scan.pending += bytes[i];
    Drain(scan, false, keys);
    FUZZ_CHECK(scan.pending.size() <= kMaxKeySequence);
    if ((pauses >> (i % 8)) & 1) Drain(scan, true, keys);
    FUZZ_CHECK(scan.pending.size() <= kMaxKeySequence);
    whole.pending += bytes[i];
    Drain(whole, false, unpaused);
  }
  Drain(scan, true, keys);
  Drain(whole, true, unpaused);
  FUZZ_CHECK(scan.pending.empty() && whole.pending.empty());
  FUZZ_CHECK(keys.size() <= bytes.size());

  // All the bytes at once, then the pause: the keys of byte-at-a-time
  // reading without pauses.
  KeyDecoder decoder;
  decoder.Feed(bytes, 10.0);
  std::vector<std::string> at_once;
  for (std::string key = decoder.Next(10.0); !key.empty(); key = decoder.Next(10.0)) {
    at_once.push_back(key);
  }
  for (std::string key = decoder.Next(11.0); !key.empty(); key = decoder.Next(11.0)) {
    at_once.push_back(key);
  }
  FUZZ_CHECK(!decoder.Holding());
  FUZZ_CHECK(at_once == unpaused);

  // The same bytes found waiting one at a time, as the caller's line is
  // read, each key taken once whole: the keys of reading them all at once.
  KeyDecoder waiting;
  std::vector<std::string> found;
  for (size_t i = 0; i < bytes.size(); ++i) {
    waiting.FeedWaiting(std::string_view(&bytes[i], 1), 10.0);
    for (std::string key = waiting.NextWhole(); !key.empty(); key = waiting.NextWhole()) {
      found.push_back(key);
    }
  }
  for (std::string key = waiting.Next(11.0); !key.empty(); key = waiting.Next(11.0)) {
    found.push_back(key);
  }
  FUZZ_CHECK(!waiting.Holding());
  FUZZ_CHECK(found == unpaused);

  // Text without ESC is every byte a key of its own.
  if (bytes.find('\x1b') == std::string::npos) {
    FUZZ_CHECK(keys.size() == bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
      FUZZ_CHECK(keys[i] == (bytes[i] == '\x7f' ? std::string("\x08") : std::string(1, bytes[i])));
    }
  }
  return 0;
}
