// Every global of the door library says here, beside its own definition,
// how it starts over: tests start each case from a fresh library by
// resetting them all at once (ResetGlobals), so no case sees what another
// left, and a global that says nothing is found by a test that reads the
// library's symbols (testing/globals_test.cpp). A global kept on purpose
// (a signal handler's table, the process's exit steps) says why instead.
// A door program never calls ResetGlobals. No I/O.
#pragma once

#include <cstddef>
#include <string_view>

namespace door::platform {

class GlobalReset {
 public:
  // `reset` puts the globals `objects...` back as the program starts them.
  template <typename... T>
  GlobalReset(const char* name, void (*reset)(), T&... objects) : GlobalReset(name, reset) {
    (Cover(&objects, sizeof(T)), ...);
  }

 private:
  GlobalReset(const char* name, void (*reset)());
  void Cover(const volatile void* object, size_t size);
  size_t entry_;
};

// Globals that are not reset between tests, and `why`: state that signal
// handlers read, the steps of the way out, what only the real program makes.
class GlobalKept {
 public:
  template <typename... T>
  GlobalKept(const char* why, T&... objects) : GlobalKept(why) {
    (Cover(&objects, sizeof(T)), ...);
  }

 private:
  explicit GlobalKept(const char* why);
  void Cover(const volatile void* object, size_t size);
  size_t entry_;
};

// Resets every registered global, in the order they registered.
void ResetGlobals();
// Resets the globals registered under `name` alone; false when none is.
bool ResetGlobal(std::string_view name);
// Whether the `size` bytes at `object` belong to one registered global (or
// to a registration): what the whole-library check asks of every symbol.
bool IsRegisteredGlobal(const volatile void* object, size_t size);

}  // namespace door::platform
