// A memory line that counts every call the door makes to the driver, for
// tests that the door leaves a line alone (a local session, a shutdown
// before the start), and answers the open with an interrupt line of its
// own, as a FOSSIL would.
#pragma once

#include <cstdint>
#include <string>

#include "testing/memory_line.h"

namespace door::testing {

class CountingLine : public MemoryLine {
 public:
  platform::LineOpened OpenPort(const platform::LineRequest& request) override {
    ++calls;
    irq_given = request.irq;
    platform::LineOpened opened = MemoryLine::OpenPort(request);
    opened.irq = 99;
    return opened;
  }
  void ClosePort() override {
    ++calls;
    MemoryLine::ClosePort();
  }
  bool DataWaiting() override {
    ++calls;
    return MemoryLine::DataWaiting();
  }
  uint8_t ReadByte() override {
    ++calls;
    return MemoryLine::ReadByte();
  }
  bool SendByte(uint8_t byte) override {
    ++calls;
    return MemoryLine::SendByte(byte);
  }
  void SetCarrierMode(int mode) override {
    ++calls;
    MemoryLine::SetCarrierMode(mode);
  }
  bool CarrierLost() override {
    ++calls;
    return MemoryLine::CarrierLost();
  }
  void SetDtr(int on) override {
    ++calls;
    MemoryLine::SetDtr(on);
  }
  int ModemStatus() override {
    ++calls;
    return status;
  }
  void Flush() override { ++calls; }

  int calls = 0;
  int16_t irq_given = -1;
  int status = 0xB0;
};

}  // namespace door::testing
