/*
 * Runs one call in fixed order: machine, start-up, settings, network lines, board, then a post if
 * the caller wants one. A caller who stores nothing skips the save and second showing. Both paths
 * end in Goodbye, which never returns, so Run needs no return value.
 */
#include "board/zindo.h"

#include "board/board_file.h"
#include "board/board_settings.h"
#include "board/entry.h"
#include "board/screens.h"
#include "board/startup.h"
#include "door/input/pause.h"
#include "door/output/text_output.h"
#include "door/platform/process.h"
#include "door/platform/real_machine.h"
#include "door/session/door_session.h"

namespace board {

int Run(int argc, char** argv) {
  door::platform::InstallRealMachine();
  // Must come before StartUp, which takes the configuration path from this tail.
  door::platform::SetCommandTail(door::platform::CommandTail(argc, argv));

  StartUp();
  const BoardSettings settings = LoadBoardSettings();
  TakeInNetwork(settings);
  ShowFirstBoard(settings);
  if (AskToPost()) {
    if (auto stored = EnterOneLiner()) {
      SaveBoard(*stored, settings);
      ShowBoardAgain(settings);
      door::DoorSession.PausePrompt =
          "\x03"
          "5Press (Enter) to continue...";
      door::Pause();
      ShowCredits();
      Goodbye();
    }
  }
  ShowCredits();
  door::NewLine();
  Goodbye();
}

}  // namespace board
