/*
 * Carries bytes between door and test through plain containers, refusing opens or sends as the
 * test's public fields dictate.
 */
#include "testing/memory_line.h"

namespace door::testing {

platform::LineOpened MemoryLine::OpenPort(const platform::LineRequest& request) {
  opened_port = request.port;
  opened_speed = request.speed;
  opened_flow = request.flow_control;
  opened_data_bits = request.data_bits;
  opened_parity = request.parity;
  // The request is recorded above even when the open is refused.
  if (!open_error.empty()) return {open_error};
  open = true;
  return {};
}

uint8_t MemoryLine::ReadByte() {
  // An empty queue reads like a typed NUL; only DataWaiting tells them apart.
  if (input.empty()) return 0;
  const uint8_t byte = input.front();
  input.pop_front();
  return byte;
}

size_t MemoryLine::SendBytes(std::string_view bytes) {
  size_t done = 0;
  for (char byte : bytes) {
    // Leaves the failure count unspent: at 1, sending "abc" returns 0 and it stays 1.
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
