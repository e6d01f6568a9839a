// Colour-coded text to the caller and the local screen, lines, the bell,
// and the byte-by-byte send with its carrier check and failure handling.
// How much of a coded text shows is door/codec/coded_text.h's.
#pragma once

#include <cstdint>
#include <string>

namespace door {

void PrintText(const std::string& text);
void PrintDirect(const std::string& text);
void PrintConsole(const std::string& text);
void NewLine();
// 0 and negative counts still end the line once.
void NewLines(int16_t count);
void Beep();
void SendString(const std::string& text);
void SendChar(const std::string& c);
void ConsoleWrite(const std::string& text);
void SetColorCode(int16_t number);
void ConsoleColorCode(int16_t number);

}  // namespace door
