// A fixture whose test runs with a fresh temporary directory as the current directory.
#pragma once

#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace platformtest {

class InTempDir : public ::testing::Test {
 protected:
  InTempDir() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(temp_dir_.path());
  }
  ~InTempDir() override { std::filesystem::current_path(previous_); }

  const std::filesystem::path& dir() const { return temp_dir_.path(); }

 private:
  testsupport::TempDir temp_dir_;
  std::filesystem::path previous_;
};

}  // namespace platformtest
