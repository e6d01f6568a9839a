// For the drop-file tests: the drop files that real BBS
// packages write, kept in testing/fixtures/dropfiles/ and found from this
// source file, so the tests run from any build directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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

// A drop file made of `lines`, each ended by `end`, with some of them
// (counted from 1) replaced: a known call with the fields a test is about.
inline std::string DropFileWith(const std::vector<std::string>& lines,
                                const std::map<int, std::string>& replaced,
                                const std::string& end) {
  std::string file;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto it = replaced.find(static_cast<int>(i) + 1);
    file += (it != replaced.end() ? it->second : lines[i]) + end;
  }
  return file;
}

}  // namespace door::testing
