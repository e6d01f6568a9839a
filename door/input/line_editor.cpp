#include "door/input/line_editor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "door/codec/ascii.h"
#include "door/codec/coded_text.h"
#include "door/input/allowed_keys.h"
#include "door/input/edited_line.h"
#include "door/input/erase_chars.h"
#include "door/input/idle_count.h"
#include "door/link/carrier_watch.h"
#include "door/link/key_poll.h"
#include "door/link/status_line.h"
#include "door/output/sinks.h"
#include "door/output/text_output.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {
namespace {

constexpr char kCtrlC = '\x03';
constexpr char kBackspace = '\x08';
constexpr char kTab = '\x09';
constexpr char kEnter = '\x0d';
constexpr char kEsc = '\x1b';

// A guide line and its prompt end in column 80 at the latest: the prompt,
// "(", the dashes and ")" take V + L + 2 columns.
constexpr size_t kGuideRoom = 78;
// The guide line's ends: colour 9 and "(" before the dashes, ")" and
// colour 0 after them.
constexpr const char* kGuideOpen =
    "\x03"
    "9(";
constexpr const char* kGuideClose =
    ")\x03"
    "0";
// What a line of length 0 ("no guide line") may hold.
constexpr size_t kUnlimitedLength = 1024;

// Keys the timed input never takes into its line: they would break the
// line on the caller's screen or the local one.
bool NeverTyped(char key) {
  return key == kCtrlC || key == kEsc || key == kTab;
}

// The screens' cursor is shown only while the sysop's side draws it itself.
void ShowLocalCursor(bool visible) {
  Sinks::Door().OnScreenOnly([visible](codec::LocalScreen& screen) { screen.ShowCursor(visible); });
}

// A typed character on both screens: the mask when there is one, or else the
// key itself; Enter ends the line instead.
void EchoKey(const std::string& mask, const std::string& key) {
  if (key[0] == kEnter) {
    NewLine();
  } else {
    PrintText(mask.empty() ? key : mask);
  }
}

// The clock reading rounded to a whole second, as the time-out counts from.
int32_t WholeSeconds(double seconds) {
  // The door's clock runs a few days at most; the clamp only keeps a wild
  // reading from overflowing.
  return static_cast<int32_t>(std::lround(std::clamp(seconds, -2.0e9, 2.0e9)));
}

}  // namespace

void EditLine(const std::string& mask, const std::string& prompt, std::string& result,
              int16_t& length, std::string& allowed, bool watched) {
  CompleteAllowedKeys(allowed, true);
  const size_t visible = codec::StripCodes(prompt).size();

  // The guide line must fit after the prompt. A prompt as wide as the room
  // or wider leaves none, and a negative length asks for none: both mean a
  // line without a guide, and that is what the caller's length then says.
  const size_t room = visible < kGuideRoom ? kGuideRoom - visible : 0;
  if (length < 0) length = 0;
  if (static_cast<size_t>(length) > room) length = static_cast<int16_t>(room);
  const int16_t guide = length;

  if (guide != 0) {
    PrintText(std::string(visible, ' ') + kGuideOpen +
              std::string(static_cast<size_t>(guide), '-') + kGuideClose);
  }
  // Also without a guide line, so the prompt always starts a fresh line.
  NewLine();
  // Typing then starts in column V + 2, below the first dash, and the row
  // has room for the same 78 - V characters the guide line may show.
  PrintText(prompt + " ");

  ShowLocalCursor(true);
  const size_t limit = guide != 0 ? static_cast<size_t>(guide) : kUnlimitedLength;
  EditedLine line(mask, limit, room);

  for (;;) {
    // The editing keys are taken whatever the set: they type nothing.
    const std::string key = WaitForAllowedKey(allowed, watched, IsEditingKey);
    if (key.empty()) return;  // a trapped carrier loss: the result stays as it was
    if (key.size() == 1 && key[0] == kEnter) {
      // The whole text, wherever the cursor stands in it.
      NewLine();
      result = line.text();
      ShowLocalCursor(false);
      return;
    }
    line.Take(key);
  }
}

std::string TimedInput(const std::string& mask, int16_t timeout, int16_t& length) {
  ShowLocalCursor(true);
  if (length == 0) length = static_cast<int16_t>(kUnlimitedLength);
  const int limit = length;
  std::string buffer;

  // The clock does not start again at midnight (it counts on past 86400), so
  // a time-out that spans midnight ends like any other.
  int32_t start = WholeSeconds(platform::Time().SecondsSinceMidnight());
  IdleCount idle;
  for (;;) {
    const double now = platform::Time().SecondsSinceMidnight();
    const double deadline = static_cast<double>(start) + timeout;
    // What was typed is dropped, and the cursor stays as it is.
    if (now >= deadline) return {};
    if (CarrierCheck(DoorSession.TrapErrors) == 0) return {};
    const std::string key = GetKey();
    if (key.empty()) {
      // The sysop's limit ends the door; the time-out above only the input.
      idle.Check();
      platform::Idle(deadline - now);
      continue;
    }
    idle.KeyCame();

    if (key.size() != 1) {
      Beep();
    } else {
      const char typed = key[0];
      if (static_cast<int>(buffer.size()) >= limit && typed != kBackspace && typed != kEnter) {
        Beep();
      } else if (NeverTyped(typed)) {
        Beep();
      } else if (typed == kBackspace) {
        // Nothing to rub out is not worth a bell.
        if (!buffer.empty()) {
          buffer.pop_back();
          EraseChars(1);
        }
      } else {
        buffer += typed;
        EchoKey(mask, key);
        if (typed == kEnter) {
          buffer.pop_back();
          ShowLocalCursor(false);
          return buffer;
        }
      }
    }
    // Any key, taken or refused, shows someone is there.
    start = WholeSeconds(platform::Time().SecondsSinceMidnight());
  }
}

void ProperCase(std::string& text) {
  bool word_start = true;
  for (char& ch : text) {
    const int c = static_cast<unsigned char>(ch);
    ch = word_start ? codec::AsciiUpper(ch) : codec::AsciiLower(ch);
    // Backquote (96) and the opening brace (123) count as letters of a word,
    // so "x{yZ" becomes "X{yz": an old quirk callers' names have lived with.
    word_start = c < 65 || (c >= 91 && c <= 95) || c > 123;
  }
}

}  // namespace door
