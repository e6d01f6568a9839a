// For the drop-file tests: the drop files that real BBS
// packages write, kept in testing/fixtures/dropfiles/ and found from this
// source file, so the tests run from any build directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace door::testing {

inline std::filesystem::path DropFixtureDir() {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / "dropfiles";
}

// The bytes of one fixture file, e.g. DropFixture("maximus-remote", "Door.Sys").
inline std::string DropFixture(const std::string& package, const std::string& file) {
  std::filesystem::path path = DropFixtureDir() / package / file;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace door::testing
