// An in-memory caller's line for unit tests: what the door sends, what the
// caller types, whether the caller is still there, and what the door asked
// of the line when it opened it. It keeps the caller's-line contract
// (door/platform/caller_line_contract_test.cpp), so what a test sees of
// it is what the real lines do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "door/platform/caller_line.h"

namespace door::testing {

// An in-memory line for unit tests: what the door sends, what the caller
// types, and whether the caller is still there.
class MemoryLine : public platform::CallerLine {
 public:
  platform::LineOpened OpenPort(const platform::LineRequest& request) override;
  void ClosePort() override {
    closed = true;
    open = false;
  }
  bool DataWaiting() override { return !input.empty(); }
  uint8_t ReadByte() override;
  bool SendByte(uint8_t byte) override;
  // Through SendByte, so a test's line that watches SendByte sees every
  // byte; stops before a byte that a failure or the carrier would refuse.
  size_t SendBytes(std::string_view bytes) override;
  void SetCarrierMode(int mode) override { carrier_mode = mode; }
  bool CarrierLost() override { return open && !carrier; }
  void SetDtr(int on) override {
    dtr = on != 0;
    ++dtr_changes;
  }
  int ModemStatus() override { return carrier ? 0x80 : 0; }
  void Flush() override {}
  int WaitFd() const override { return -1; }

  void Type(const std::string& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  std::string sent;           // every byte the door sent, in order
  std::deque<uint8_t> input;  // bytes waiting from the caller
  bool carrier = true;
  bool open = false;
  bool closed = false;
  bool dtr = false;
  int dtr_changes = 0;
  int carrier_mode = 0;
  int send_failures = 0;   // the next this many SendByte calls fail
  std::string open_error;  // OpenPort returns this when set
  int opened_port = -1;
  int32_t opened_speed = -1;
  int opened_flow = -1;
  int opened_data_bits = -1;
  int opened_parity = -1;
};

}  // namespace door::testing
