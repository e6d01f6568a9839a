// The time watch: the caller's time limit and the idle limit, and a line
// that takes no output held to both. Each ends the door in front of the
// caller with its message on both screens, so it sits above the text output
// it prints with. It runs only inside door operations; there is no timer.
#pragma once

namespace door {

// Sets SecondsLeft from EndTime and the clock. Once EndTime has come it
// tells the caller "Time Has EXPIRED" and ends the door, unless TrapErrors
// is nonzero and the error handler (254) resumed the door.
void TimeCheck();

// Seconds until the next TimeCheck of a watched wait can find something new:
// the time limit's end, or the next minute the status line shows
// (while it is shown). kNoDeadline once the limit has passed.
double SecondsToTimeCheck();

// The end of a caller who has let the idle limit pass: the message on both
// screens, then the door's end.
[[noreturn]] void IdleLimitReached();

// Asked while output waits for a line that takes none, with how long it has
// taken nothing: a caller who stops reading meets the time limit and the
// idle limit as one who stops typing does. Ends the door when either has
// passed (a host that traps the time limit gets false instead: the output
// is given up and its next TimeCheck reports it); true waits on.
bool LineStalled(double stalled_seconds);

}  // namespace door
