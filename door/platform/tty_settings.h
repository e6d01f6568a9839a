// The settings of a tty line, as picocom's term.c handles them: the line's
// own settings saved first, the raw settings the door asks for staged on a
// copy of them, applied with interrupted calls retried, then read back and
// every field asked for compared, since tcsetattr succeeds when the line
// took any part of what it was given; at close the line's own put back
// without hanging up the call. Knows nothing of carrier or of the bytes.
#pragma once

#include <string>

#include "door/platform/caller_line.h"

struct termios;  // from <termios.h>, which only the platform's sources include

namespace door::platform {

// Whether a terminal is a pseudo-terminal: no serial port, so flow control,
// data bits and parity mean nothing on it.
bool IsPseudoTerminal(int fd);

// The raw settings on a copy of the line's own: the data bits, parity and
// flow control asked for, one stop bit, reads that never wait, no hang-up on
// close, and CLOCAL only for a line without modem-control lines. The speed
// is not touched here.
void StageRawSettings(::termios& settings, int data_bits, int parity, int flow_control,
                      bool modem_lines);

// Saves the settings of tty `fd` in `original`. Empty on success, else
// "<name>: <reason>".
std::string SaveTtySettings(int fd, const std::string& name, ::termios& original);

// Stages the data bits, parity, flow control and speed of `request` (its
// port, interrupt line and FOSSIL mean nothing to a tty) on a copy of
// `original`, CLOCAL only where the line has no modem-control lines, applies
// it, reads back what the line holds and compares every field that was asked
// for. Empty on success; else "<name>: <reason>" for a refusal,
// "<name>: speed N is not supported" for a speed no UART divisor gives, or
// "<name>: <field> <value> was not taken" naming the first field the line
// did not take ("speed 38400", "data bits 7", "parity even", ...). The line
// is then left as it stands; the caller puts `original` back.
std::string ApplyRawSettings(int fd, const std::string& name, const ::termios& original,
                             const LineRequest& request, bool modem_lines);

// Puts `original` back on tty `fd`, but for HUPCL: closing must not hang up
// the call, since the BBS takes the caller back on the same line.
void RestoreTtySettings(int fd, const ::termios& original);

}  // namespace door::platform
