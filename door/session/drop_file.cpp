#include "door/session/drop_file.h"

#include "door/codec/rounding.h"
#include "door/platform/machine.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/file_exists.h"
#include "door/session/leading_number.h"
#include "door/session/text_lines.h"

namespace door {
namespace {

// Drop-file values are short; a longer line is cut here and the rest of it
// skipped, so a garbage file costs no more than a sound one.
constexpr size_t kDropLineBytes = 1024;

}  // namespace

void DropFileRefused(const std::string& message) {
  DoorSession.ErrorText = message;
  // Straight onto the sysop's screen: the door's output layer is not up yet
  // and the caller's line is not open.
  platform::Screen().Write(message);
  platform::Screen().NewLine();
  DebugLog();
}

std::vector<std::string> ReadDropFile(const std::string& name, size_t count,
                                      const std::string& missing_message) {
  if (!FileExists(name)) DropFileRefused(missing_message);
  std::vector<std::string> lines = ReadTextLines(name, count, kDropLineBytes);
  // A file of at least one byte has at least one line: none means it could
  // not be read, and a door run on a caller it knows nothing of would treat
  // a remote caller as the sysop at the keyboard.
  if (lines.empty()) DropFileRefused(missing_message);
  // Packages that write fewer lines than the form has: the rest read empty,
  // so their fields get 0 or blanks.
  lines.resize(count);
  return lines;
}

int16_t Number16(const std::string& line) {
  return codec::ToInt16(LeadingNumber(line));
}
int32_t Number32(const std::string& line) {
  return codec::ToInt32(LeadingNumber(line));
}

}  // namespace door
