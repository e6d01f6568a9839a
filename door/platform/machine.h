// The one machine the door library runs on: the local screen model and the
// devices behind it, installed once at start (real ones by the program, fakes
// by the tests). Also the two moments the devices meet: presenting the local
// screen, and sleeping until a key or a byte may have come.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "door/codec/screen.h"
#include "door/platform/clock.h"
#include "door/platform/console_device.h"
#include "door/platform/keyboard.h"
#include "door/platform/port_line.h"
#include "door/platform/process.h"
#include "door/platform/wake_deadlines.h"

namespace door::platform {

// Draws the local screen model on a terminal (the sysop's).
class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const codec::Frame& frame) = 0;
  // While a drawing waits for the terminal to take it, a descriptor that
  // becomes writable when it has room (the rest is drawn by the Present
  // before the next wait); else -1.
  virtual int RoomWaitFd() const { return -1; }
};

// The installed devices. Screen() is the sysop's screen alone: what is
// written there never reaches the caller (the door operations write both).
codec::LocalScreen& Screen();
Keyboard& Keys();
CallerLine& Line();
ConsoleDevice& Console();
Clock& Time();
Process& Proc();

// Installing replaces the device; the machine owns nothing a test made.
void InstallKeyboard(Keyboard* keyboard);
void InstallLine(CallerLine* line);
void InstallConsole(ConsoleDevice* console);
void InstallClock(Clock* clock);
void InstallProcess(Process* process);
void InstallDisplay(Display* display);  // nullptr: the screen lives in memory only

// What the machine found for the sysop before the door could show it (a
// stranger's entry at the mirror socket's name): kept until the door takes
// them to show on the local screen.
void PostLocalNotice(const std::string& text);
std::vector<std::string> TakeLocalNotices();

// Said by the door once it knows that it opens no line for this session
// (the sysop's own, or a caller whose port names none). The machine sets
// up the sysop's side before the drop file is read, and keeps it off every
// terminal that a line may be on; with no line opened such a terminal is
// the sysop's after all. The real machine installs what takes it back;
// without one nothing happens.
void InstallNoLineOpened(void (*take_back)());
void NoLineOpened();

// Said by a drop-file reader once it has named the caller's line, which
// the machine could not know when it set up the sysop's side: a terminal
// kept off for fear of a line on it is looked at again, and is the sysop's
// if the line is elsewhere. The real machine installs what looks; without
// one nothing happens.
void InstallLineNamed(void (*look_again)());
void LineNamed();

// Draws what changed on the local screen, if a display is installed.
void Present();
// Present, unless the last drawing was less than `seconds` ago: for a door
// that would otherwise draw at every pause of a fast stream of output.
void PresentAtMostEvery(double seconds);
// Flushes the line and presents the screen, then sleeps until the keyboard
// or the line has something, the display has room for a drawing it could
// not finish, a signal comes, a device must be looked at, or the earliest
// moment of wake_deadlines.h has come; at most `seconds` (kNoDeadline: no
// bound of the caller's own). `wake_fd`, when not -1, is one more
// descriptor of the caller's that ends the sleep once readable. A machine
// whose devices have no descriptor (in memory) sleeps on its clock, which
// may not be the kernel's, and watches no descriptor of the caller's
// either: the caller's bound stands.
void Idle(double seconds, int wake_fd = -1);

}  // namespace door::platform
