#include "door/link/status_line.h"

#include <algorithm>
#include <limits>
#include <string>

#include "door/codec/rounding.h"
#include "door/platform/global_reset.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"

namespace door {
namespace {

constexpr const char* kSeparator = " \xb3 ";  // blank, single vertical bar, blank

// Minutes as a 16-bit number, saturated: a huge SecondsLeft shows the
// largest count instead of a wrapped one.
int16_t MinutesLeft(int32_t seconds) {
  const int32_t minutes = seconds / 60;  // truncated toward zero
  if (minutes > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (minutes < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(minutes);
}

// White on red, so the notice stands out from the fields' own colours.
constexpr int16_t kNoticeFore = 15;
constexpr int16_t kNoticeBack = 4;

std::string& Notice() {
  static std::string notice;
  return notice;
}
const platform::GlobalReset notice_reset(
    "status notice", [] { Notice().clear(); }, Notice());

}  // namespace

void SetStatusNotice(const std::string& text) {
  Notice() = text;
}

double SecondsToNextMinuteShown(double seconds_left) {
  // Shown: the whole seconds left (to the nearest, halves to even), then
  // whole minutes toward zero. As the time runs down the seconds reach
  // `next`, the first count that shows another minute.
  const int64_t seconds = codec::ToInt32(seconds_left);
  const int64_t minutes = seconds / 60;
  int64_t next;
  if (seconds >= 60) {
    next = minutes * 60 - 1;
  } else if (seconds > -60) {
    next = -60;
  } else {
    next = (minutes - 1) * 60;
  }
  // The reading rounds to `next` once it is below next + 1/2; a millisecond
  // past that, so the wake never lands on the half that rounds back up.
  constexpr double kPastTheHalf = 0.001;
  return seconds_left - (static_cast<double>(next) + 0.5) + kPastTheHalf;
}

void DrawStatusLine() {
  auto& screen = platform::Screen();
  const int row = screen.Row();
  const int col = screen.Col();
  if (!DoorSession.DirectVideo || !DoorSession.StatusLineOn) return;
  const int fore = screen.Fore();
  const int back = screen.Back();

  std::string fields = DoorSession.UserName.Trimmed();
  if (DoorSession.BaudRate != 0) {
    fields += kSeparator + LongText(DoorSession.BaudRate) + " Baud" + kSeparator;
  } else {
    fields += std::string(kSeparator) + "(LOCAL)" + kSeparator;
  }
  fields += NumberText(MinutesLeft(DoorSession.SecondsLeft)) + " Min." + kSeparator;

  // The name gives way to the fields, and stays shortened: later rows and
  // the debug log show the same name.
  const size_t width = codec::kScreenCols;
  const size_t room = fields.size() < width ? width - fields.size() : 0;
  if (DoorSession.ProgramName.size() > room) DoorSession.ProgramName.resize(room);

  std::string row_text(width, ' ');
  const std::string& name = DoorSession.ProgramName;
  row_text.replace(width - name.size(), name.size(), name);
  row_text.replace(0, std::min(fields.size(), width), fields, 0, width);
  // A notice takes the name's room, cut to fit; the name itself stays as it
  // is, for the log.
  size_t notice_from = width, notice_to = width;
  if (!Notice().empty() && fields.size() < width) {
    const std::string shown = Notice().substr(0, width - fields.size());
    notice_from = fields.size();
    notice_to = notice_from + shown.size();
    row_text.replace(notice_from, width - notice_from, std::string(width - notice_from, ' '));
    row_text.replace(notice_from, shown.size(), shown);
  }

  screen.SetTextArea(1, codec::kScreenRows);
  screen.SetColor(DoorSession.StatusFore, DoorSession.StatusBack);
  screen.Locate(codec::kScreenRows, 1);
  for (size_t i = 0; i < width; ++i) {
    if (i == notice_from) screen.SetColor(kNoticeFore, kNoticeBack);
    if (i == notice_to) screen.SetColor(DoorSession.StatusFore, DoorSession.StatusBack);
    // Glyphs, not console controls: a CR or FF in a drop file's user name
    // must not scroll the screen or clear it.
    screen.PutGlyph(static_cast<uint8_t>(row_text[i]));
  }
  screen.SetTextArea(1, codec::kScreenRows - 1);
  screen.Locate(row, col);
  // The colour before the draw comes back: the caller's terminal never saw
  // the status line and goes on in that colour, so the sysop's screen must
  // too, or text after a coloured line would differ between the two.
  screen.SetColor(fore, back);
}

void ClearStatusLine() {
  auto& screen = platform::Screen();
  const int row = screen.Row();
  const int col = screen.Col();
  // The text area stays lifted: this runs only on the way out.
  screen.SetTextArea(1, codec::kScreenRows);
  screen.SetColor(7, 0);
  screen.Locate(codec::kScreenRows, 1);
  screen.Write(std::string(codec::kScreenCols, ' '));
  screen.Locate(row, col);
}

}  // namespace door
