#include "door/link/key_poll.h"

#include <cstddef>
#include <cstdint>

#include "door/codec/key_decoder.h"
#include "door/link/carrier_watch.h"
#include "door/platform/global_reset.h"
#include "door/platform/machine.h"
#include "door/platform/wake_deadlines.h"
#include "door/session/door_session.h"
#include "door/session/errors.h"

namespace door {
namespace {

// 1 to 10 for a local F1 to F10 (byte 0, then the scan code, as the
// keyboard reports them), 0 for any other key.
int16_t FunctionKeyNumber(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return 0;
  const int number = key[1] - codec::kScanF1 + 1;
  return number >= 1 && number <= 10 ? static_cast<int16_t>(number) : 0;
}

// The most one drain takes from the line. A caller (or line noise) sending
// without pause would otherwise keep the drain growing for as long as the
// bytes come, and the door would never get back to its own loop; 64 KiB is
// far more than a driver holds at any one moment, and whatever is left over
// waits in the driver for the next drain.
constexpr size_t kMaxDrain = 64 * 1024;

// The caller's keys as read so far: the start of a terminal sequence that
// has not finished arriving, and when its last byte came. Everything not
// needed for the next key stays in the driver.
codec::KeyDecoder caller_keys;
const platform::GlobalReset caller_keys_reset(
    "caller keys", [] { caller_keys = codec::KeyDecoder{}; }, caller_keys);

double Now() {
  return platform::Time().SecondsSinceMidnight();
}

// A held sequence's start becomes final a short while after its last byte
// (a lone ESC is the Esc key then), with no byte to wake the wait for it.
const platform::WakeDeadline caller_keys_final([] {
  static_assert(codec::KeyDecoder::kNothingHeld == platform::kNoDeadline);
  return caller_keys.SecondsToFinal(Now());
});
const platform::GlobalKept caller_keys_final_kept(
    "a source of the wait's moments for as long as the program runs", caller_keys_final);

// The caller's next whole key, decoded the way the sysop's keyboard is: a
// cursor or function key sent as an ANSI sequence is one two-byte key, byte
// 127 is Backspace. Bytes are taken from the driver one at a time, only as
// far as the key needs them. A held ESC counts as the Esc key only once no
// byte is waiting and none has come for the decoder's short wait, so a door
// busy elsewhere never splits a sequence that had arrived whole.
std::string CallerKey() {
  for (;;) {
    std::string key = caller_keys.NextWhole();
    if (!key.empty()) return key;
    const std::string byte = ModemKey();
    if (byte.empty()) break;
    caller_keys.FeedWaiting(byte, Now());
  }
  if (!caller_keys.Holding()) return {};
  return caller_keys.Next(Now());
}

}  // namespace

std::string GetKey() {
  std::string key = platform::Keys().ReadKey();
  if (DoorSession.FunctionKeysOn != 0 && !key.empty()) {
    const int16_t number = FunctionKeyNumber(key);
    DoorSession.FunctionKey = number;
    // A host without a handler gets the key back like any other: trapping
    // only ever adds the report, it never swallows what the sysop typed.
    if (number != 0) (void)RaiseError(kErrorFunctionKey);
  }
  // A waiting local key wins; the caller's byte stays in the driver for the
  // next poll. The sysop's own session never touches the driver. The
  // caller's keys are never trapped: F1 to F10 are the sysop's commands.
  if (DoorSession.LocalOnly == 0 && key.empty()) key = CallerKey();
  return key;
}

std::string ModemKey() {
  // 0 only after a lost carrier that the host's handler resumed: the line is
  // gone, so it is not read.
  if (CarrierCheck(DoorSession.TrapErrors) == 0) return {};
  if (!platform::Line().DataWaiting()) return {};
  // One byte, NUL included; GetKey puts a caller's sequences together.
  return std::string(1, static_cast<char>(platform::Line().ReadByte()));
}

std::string DrainModemInput() {
  // Raw bytes, as they came: the start of a sequence GetKey was holding
  // comes first.
  std::string drained = caller_keys.Release();
  while (drained.size() < kMaxDrain) {
    std::string key = ModemKey();
    if (key.empty()) break;
    drained += key;
  }
  return drained;
}

void IdleForKey() {
  platform::Idle(platform::kNoDeadline);
}

}  // namespace door
