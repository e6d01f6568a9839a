// Drawing on both screens for door programs: clearing them, cursor placing,
// a colour pair, a double-line frame, stepping colours, slow typing.
// Everything for the caller goes through SendString; nothing here keeps
// state between calls.
#pragma once

#include <cstdint>
#include <string>

namespace door {

void ClearScreen();
void GotoXY(int16_t row, int16_t col);
void SetColor(int16_t fore, int16_t back);
void DrawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fore, int16_t back);
// Leaves `fore` at the colour the next character would get.
void RainbowText(const std::string& text, int16_t& fore, int16_t back);
void SlowPrint(const std::string& text);

}  // namespace door
