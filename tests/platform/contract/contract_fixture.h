// What the platform contract tests need, on every host: a fresh temporary directory that is the
// current directory while a test runs, and plain file helpers. Nothing here calls the host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace contract {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a directory, sorted.
inline std::vector<std::string> list_directory(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ContractTest : public ::testing::Test {
 protected:
  ContractTest() : previous_(fs::current_path()) {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("platform-contract-" + std::to_string(random()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~ContractTest() override {
    platform::close_all_streams();
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  const fs::path& dir() const { return dir_; }

 private:
  fs::path previous_;
  fs::path dir_;
};

}  // namespace contract
