#include "door/session/debug_log.h"

#include <string>

#include "door/codec/number_text.h"
#include "door/platform/files.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "door/session/door_shutdown.h"
#include "door/session/errors.h"

namespace door {
namespace {

std::string Record(const std::string& error_text) {
  auto& clock = platform::Time();
  // Taken once: the date and the time belong to the same moment.
  const std::string stamp = " Date >" + clock.DateText() + " " + clock.TimeText();
  if (error_text.size() > 1) return error_text + DoorSession.ProgramName + stamp;
  return "Error >" + codec::SignedText(LastError()) + " File >" + DoorSession.ProgramName + stamp;
}

}  // namespace

void AppendDebugRecord(const std::string& error_text) {
  // Several nodes share DEBUG.MUL: the whole record goes out in one write on
  // an appending descriptor, so two nodes' records never mix within a line.
  // Only a plain file is written: a link could lead anywhere the door may
  // write, and a FIFO would hold the door. A log that cannot be written is
  // told to the sysop, and the door goes on (or ends) as it would have.
  const std::string failure =
      platform::AppendRecord(platform::FindFile("DEBUG.MUL"), Record(error_text) + "\r\n");
  if (!failure.empty()) {
    auto& screen = platform::Screen();
    screen.Write("Cannot write the log, " + failure);
    screen.NewLine();
  }
}

void DebugLog() {
  AppendDebugRecord(DoorSession.ErrorText);
  DoorShutdown();
}

}  // namespace door
