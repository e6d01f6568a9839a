// Keys queued by a test, read one at a time as the sysop's keyboard gives
// them.
#pragma once

#include <deque>
#include <string>

#include "door/platform/keyboard.h"

namespace door::testing {

class QueuedKeyboard : public platform::Keyboard {
 public:
  void Push(std::string key) { keys_.push_back(std::move(key)); }
  std::string ReadKey() override {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  bool Empty() const { return keys_.empty(); }

 private:
  std::deque<std::string> keys_;
};

}  // namespace door::testing
