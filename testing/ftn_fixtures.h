// For the FTN tests: the packets and message bases that Debian's crashmail
// made, kept in testing/fixtures/ftn/ and found from this source file, so
// the tests run from any build directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace door::testing {

inline std::string FtnFixturePath(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "fixtures" / "ftn" / name).string();
}

// The bytes of one fixture file, e.g. FtnFixture("jam/fsx_dat.jhr").
inline std::string FtnFixture(const std::string& name) {
  const std::string path = FtnFixturePath(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace door::testing
