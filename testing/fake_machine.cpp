/*
 * Lends a unit test fake devices and a directory of its own, and takes both back in destructors.
 * The platform's globals point at the machine's members, so code under test must finish before the
 * machine dies. The working directory belongs to the whole process, so nested TempDirs must end in
 * reverse order.
 */
#include "testing/fake_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "door/platform/global_reset.h"

namespace door::testing {

FakeMachine::FakeMachine() {
  // Before the installs, as a reset after them would drop the fakes.
  platform::ResetGlobals();
  platform::InstallKeyboard(&keyboard);
  platform::InstallLine(&line);
  platform::InstallConsole(&console);
  platform::InstallClock(&clock);
  platform::InstallProcess(&process);
}

FakeMachine::~FakeMachine() {
  // Nothing of this test's, its devices least of all, reaches the next.
  platform::ResetGlobals();
}

std::optional<int> FakeMachine::RunUntilExit(const std::function<void()>& fn) {
  try {
    // Other exceptions, such as FakeClock's runtime_error, pass through to the test.
    fn();
  } catch (const ExitRequest& exit) {
    return exit.code;
  }
  return std::nullopt;
}

TempDir::TempDir() {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/zindo-test-XXXXXX";
  char* made = mkdtemp(pattern);
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
  old_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  // Taking an error code keeps these calls from throwing filesystem errors out of a destructor.
  std::error_code ec;
  std::filesystem::current_path(old_cwd_, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::ostringstream s;
  // A missing file also reads as ""; Exists tells the two apart.
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

std::string ScreenRow(int row) {
  std::string text = platform::Screen().RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace door::testing
