/*
 * Plays the serial line in memory: bytes sent collect in a string, bytes typed wait in a queue,
 * and public fields make opens and sends fail.
 */
#include "testing/memory_line.h"

namespace door::testing {

std::string MemoryLine::OpenPort(int port, int16_t& irq, int data_bits, int parity, int32_t speed,
                                 int flow_control, int use_fossil) {
  (void)irq;
  (void)use_fossil;
  // Recorded ahead of the error check, so a refused open still shows what was asked.
  opened_port = port;
  opened_speed = speed;
  opened_flow = flow_control;
  opened_data_bits = data_bits;
  opened_parity = parity;
  if (!open_error.empty()) return open_error;
  open = true;
  return {};
}

uint8_t MemoryLine::ReadByte() {
  if (input.empty()) return 0;
  const uint8_t byte = input.front();
  input.pop_front();
  return byte;
}

size_t MemoryLine::SendBytes(std::string_view bytes) {
  size_t done = 0;
  for (char byte : bytes) {
    // Tested here so that a block uses up no failure: with send_failures at 2, sending "ab"
    // returns 0 and leaves 2.
    if (send_failures > 0 || (carrier_mode != 0 && !carrier)) break;
    if (!SendByte(static_cast<uint8_t>(byte))) break;
    ++done;
  }
  return done;
}

bool MemoryLine::SendByte(uint8_t byte) {
  if (send_failures > 0) {
    --send_failures;
    return false;
  }
  if (carrier_mode != 0 && !carrier) return false;
  sent.push_back(static_cast<char>(byte));
  return true;
}

}  // namespace door::testing
