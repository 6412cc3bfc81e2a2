// A fresh temporary directory for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir();  // under $TMPDIR (or /tmp), named codlgen-test-XXXXXX (t-XXXXXX in a test program's own)
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A test fixture with its own temporary directory in temp_dir.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir temp_dir;
};

}  // namespace testsupport
