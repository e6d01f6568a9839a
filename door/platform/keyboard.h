// The sysop's local keyboard: a read that never blocks and yields the PC's
// keys: one byte for a key with a character code, byte 0 and the scan code
// for the others (F1-F10, arrows, Home, End, PgUp, PgDn, Ins, Del).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace door::platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key, or empty when none is waiting. Never blocks.
  virtual std::string ReadKey() = 0;
  // A descriptor that becomes readable when a key may be waiting, or -1.
  virtual int WaitFd() const { return -1; }
};

// No keyboard at all (the local screen lives in memory only).
class NoKeyboard : public Keyboard {
 public:
  std::string ReadKey() override { return {}; }
};

// Keys queued by a test.
class QueuedKeyboard : public Keyboard {
 public:
  void Push(std::string key) { keys_.push_back(std::move(key)); }
  std::string ReadKey() override;
  bool Empty() const { return keys_.empty(); }

 private:
  std::deque<std::string> keys_;
};

// Turns a terminal's byte stream into PC keys. Feed it bytes as they arrive
// with the time they arrived; a lone ESC becomes key 27 once no further byte
// of a sequence has come for kEscapeWaitSeconds.
// Sequences it does not know, and any longer than kMaxSequence bytes, are
// dropped whole; modifiers (Ctrl, Shift, Alt) are ignored.
class KeyDecoder {
 public:
  static constexpr double kEscapeWaitSeconds = 0.05;
  // Longer than any key's sequence: a run this long is garbage, not a key.
  static constexpr size_t kMaxSequence = 16;

  void Feed(std::string_view bytes, double now);
  // The next complete key, or empty. `now` decides when a lone ESC is final.
  std::string Next(double now);
  // Whether bytes of an unfinished sequence are held.
  bool Holding() const { return !pending_.empty(); }

 private:
  enum class Step { kKey, kWait, kDropped };
  // Takes the next key (or a dropped sequence) off the front of pending_.
  // With timed_out, an unfinished sequence is final as it stands.
  Step Decode(bool timed_out, std::string& key);
  Step DecodeCsi(bool timed_out, std::string& key);
  Step DecodeSs3(bool timed_out, std::string& key);

  std::string pending_;
  std::deque<std::string> ready_;  // keys made final by a pause before later bytes
  double last_byte_time_ = 0;
  bool discarding_ = false;  // the rest of an over-long sequence is still arriving
};

}  // namespace door::platform
