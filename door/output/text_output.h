// Colour-coded text to the caller and the local screen, lines, the bell,
// centring, and the byte-by-byte send with its carrier check and failure
// handling.
#pragma once

#include <cstdint>
#include <string>

namespace door {

void PrintText(const std::string& text);
void PrintDirect(const std::string& text);
void PrintConsole(const std::string& text);
void NewLine();
void PrintLine(const std::string& text, int16_t beep, int16_t new_line);
void Beep();
std::string CenterText(const std::string& text);
std::string StripCodes(const std::string& text);
void SendString(const std::string& text);
void SendChar(const std::string& c);
void ConsoleWrite(const std::string& text);
void SetColorCode(int16_t number);
void ConsoleColorCode(int16_t number);

}  // namespace door
