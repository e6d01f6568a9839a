// Colour-coded text (door/codec/coded_text.h) to the caller and the sysop's
// side, line ends, the bell, and the caller's bytes with their carrier check
// and tries. Each operation draws on the Sinks it is given; the versions
// without Sinks are the door's own (Sinks::Door() and its two halves).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/output/sinks.h"

namespace door {

// After the caller's carrier check (nothing when it fails), each plain run
// of the coded text to the sysop's side and then to the caller, and each
// code as SetColorCode.
void PrintText(const Sinks& out, std::string_view text);
// For an ANSI caller only: the caller gets the SGR sequence of colour
// `number` (0-36, else 0's), then the sysop's screen takes the pair; the
// console gets the sequence as printed text.
void SetColorCode(const Sinks& out, int16_t number);
// SetColorCode for a colour pair of one's own.
void SetColorPair(const Sinks& out, int16_t fore, int16_t back);
// CR LF to both sides; for an ANSI caller on a screen a colour that shows
// on blanks ends first (grey on black on both sides).
void NewLine(const Sinks& out);

// PrintText on the door's sinks (the screen model under direct video, else
// the console).
void PrintText(const std::string& text);
// PrintText on the caller's line and the door's screen model.
void PrintDirect(const std::string& text);
// PrintText on the caller's line and the console device.
void PrintConsole(const std::string& text);
// NewLine on the door's sinks.
void NewLine();
// `count` line ends; 0 and negative counts still end the line once.
void NewLines(int16_t count);
// The bell to the caller alone: the sysop's speaker stays quiet.
void Beep();
// The bytes to the caller unchanged, whatever the sysop's side is.
void SendString(const std::string& text);
// The first byte of `c` to the caller with its own carrier check and tries;
// an empty string sends nothing.
void SendChar(const std::string& c);
// The bytes to the console device unchanged; nothing to the caller.
void ConsoleWrite(const std::string& text);
// SetColorCode on the caller's line and the door's screen model.
void SetColorCode(int16_t number);
// SetColorCode on the caller's line and the console device.
void ConsoleColorCode(int16_t number);

}  // namespace door
