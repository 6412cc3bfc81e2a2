// The temporary directory of a whole test process: made when the process starts, handed to
// everything the tests make and start as TMPDIR and TEST_TMPDIR (gtest's own files go to the
// latter), and checked when the tests are done: whatever is left in it then was left behind by a
// test, and fails the process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class ProcessTempDir {
 public:
  ProcessTempDir();  // under $TMPDIR (or /tmp), named codlgen-XXXXXX
  ~ProcessTempDir();  // removes it with everything in it
  ProcessTempDir(const ProcessTempDir&) = delete;
  ProcessTempDir& operator=(const ProcessTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }  // empty when none could be made

  // The names left in it, sorted.
  std::vector<std::string> left_behind() const;

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
