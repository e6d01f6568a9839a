// A terminal's bytes as the PC's keys, for the sysop's keyboard and the
// caller's line alike, and the one timer that makes a lone ESC the Esc key.
// Pure: the time comes in with the bytes and the questions; no clock, no
// device. Somewhat over 400 lines with its source: most of it is the tables,
// a switch per sequence form with a line per key, read with the decoder.
#pragma once

#include <cstddef>
#include <deque>
#include <limits>
#include <string>
#include <string_view>

namespace door::codec {

// How far a terminal's byte stream has been read into keys: the bytes held
// of a sequence that is not finished yet, and whether the rest of an
// over-long one is still being thrown away.
struct KeyScan {
  std::string pending;
  bool discarding = false;
};

enum class KeyStep {
  kKey,      // `key` holds the next key, its bytes are gone from pending
  kWait,     // pending holds the start of a sequence: more bytes may finish it
  kDropped,  // bytes that make no key (an unknown sequence) are gone
};

// Sequences longer than this are garbage, not keys.
inline constexpr size_t kMaxKeySequence = 16;

// The PC's scan codes of the keys that come as byte 0 and a code: what
// DecodeKey gives, and what the door's editing and function keys are
// matched against. F2 to F10 follow F1 in order.
inline constexpr char kScanF1 = 59;
inline constexpr char kScanHome = 71;
inline constexpr char kScanUp = 72;
inline constexpr char kScanPgUp = 73;
inline constexpr char kScanLeft = 75;
inline constexpr char kScanRight = 77;
inline constexpr char kScanEnd = 79;
inline constexpr char kScanDown = 80;
inline constexpr char kScanPgDn = 81;
inline constexpr char kScanIns = 82;
inline constexpr char kScanDel = 83;

// Reads the next key off the front of scan.pending: one byte for a key with
// a character code (DEL, which terminals send for Backspace, is 8), byte 0
// and the PC scan code for a cursor, editing or function key sent as an
// ANSI sequence (CSI and SS3 forms; parameters and modifiers such as
// Ctrl-Up are read and the plain key given).
// With timed_out, no more bytes are coming for what is held, so it never
// waits: a lone ESC is the Esc key, and a sequence cut short is dropped.
// A keypad in application mode (ESC O p for its 0, ESC O M for its Enter)
// gives the characters its keys show. ESC followed by a byte that starts
// no sequence, and ESC O followed by a byte that makes no key, give Esc and
// then those bytes as keys of their own, so typed text is never lost.
// Needs scan.pending not empty.
KeyStep DecodeKey(KeyScan& scan, bool timed_out, std::string& key);

// Turns a terminal's byte stream into PC keys. Feed it bytes with the time
// they came; a lone ESC becomes key 27 once no further byte of a sequence
// has come for kEscapeWaitSeconds.
// Sequences it does not know, and any longer than kMaxSequence bytes, are
// dropped whole; modifiers (Ctrl, Shift, Alt) are ignored.
class KeyDecoder {
 public:
  static constexpr double kEscapeWaitSeconds = 0.05;
  // Longer than any key's sequence: a run this long is garbage, not a key.
  static constexpr size_t kMaxSequence = kMaxKeySequence;
  // What SecondsToFinal says while nothing is held: no moment at all.
  static constexpr double kNothingHeld = std::numeric_limits<double>::infinity();

  // Bytes that came at `now`. What was held and had become final before
  // them (a lone ESC typed a while ago) stays a key of its own: it does not
  // join the sequence that follows.
  void Feed(std::string_view bytes, double now);
  // Bytes found waiting by a reader that takes them one at a time from a
  // driver holding the rest: they may have come at any moment since the
  // last look, so they continue what is held however late they look, and
  // the wait starts again from `now`.
  void FeedWaiting(std::string_view bytes, double now);
  // The next complete key, or empty. `now` decides when a lone ESC is final.
  std::string Next(double now);
  // The next key the bytes held make whole by themselves, or one made final
  // before; never one that only the pause would finish. Empty when more
  // bytes are needed.
  std::string NextWhole();
  // Whether bytes of an unfinished sequence are held.
  bool Holding() const { return !scan_.pending.empty(); }
  // Seconds from `now` until what is held becomes final without another
  // byte (a lone ESC the Esc key), 0 while a key is ready, or kNothingHeld.
  double SecondsToFinal(double now) const;
  // The raw bytes of the unfinished sequence held, given back for a reader
  // that takes the rest raw; the decoder holds nothing of it after. Keys
  // made final before stay to be taken by Next.
  std::string Release();

 private:
  // The next key, a ready one first, with `timed_out` deciding what is held.
  std::string Take(bool timed_out);
  // The next key of the bytes held alone.
  std::string Decode(bool timed_out);

  KeyScan scan_;
  std::deque<std::string> ready_;  // keys made final by a pause before later bytes
  double last_byte_time_ = 0;
};

}  // namespace door::codec
