// The local ANSI interpreter over any bytes a piece of art may hold: it never
// crashes, the cursor stays on the screen, and while the status line is up
// the interpreter never touches row 25.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/output/ansi_emulator.h"
#include "door/platform/machine.h"
#include "door/session/door_session.h"
#include "fuzz/fuzz_call.h"
#include "testing/fake_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  door::testing::FakeMachine machine;
  zindo_fuzz::HangUpWhenQuiet clock(machine);
  door::platform::InstallClock(&clock);
  auto& screen = door::platform::Screen();

  // The first byte says whether the sysop's status line is up, as it is
  // while the board runs, or lifted.
  const bool status_line = (data[0] & 1) != 0;
  if (status_line) {
    door::DoorSession.StatusLineOn = -1;
    screen.SetTextArea(1, 24);
    screen.Locate(25, 1);
    screen.Write("STATUS LINE");
    screen.Locate(1, 1);
  }
  const std::string status_row = screen.RowText(25);

  for (size_t i = 1; i < size; ++i) {
    door::AnsiChar(std::string(1, static_cast<char>(data[i])));
    FUZZ_CHECK(screen.Row() >= 1 && screen.Row() <= door::codec::kScreenRows);
    FUZZ_CHECK(screen.Col() >= 1 && screen.Col() <= door::codec::kScreenCols);
    if (status_line) FUZZ_CHECK(screen.Row() <= 24);
  }
  if (status_line) FUZZ_CHECK(screen.RowText(25) == status_row);
  for (const auto& cell : screen.frame().cells) {
    FUZZ_CHECK(cell.fore <= 31 && cell.back <= 7);
  }
  return 0;
}
