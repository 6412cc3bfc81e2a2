// The main of every test program: the tests run with a temporary directory of the process's own
// (support/process_temp_dir.h), and the program fails when a test left anything in it. A death
// test's child, which gtest starts anew for some styles, uses the directory of its parent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "support/process_temp_dir.h"

namespace {

bool is_death_test_child(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::optional<testsupport::ProcessTempDir> temp_dir;
  if (!is_death_test_child(argc, argv)) {
    temp_dir.emplace();
    if (temp_dir->path().empty()) {
      std::perror("cannot make the test process's temporary directory");
      return 1;
    }
  }
  testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  if (temp_dir) {
    std::vector<std::string> left = temp_dir->left_behind();
    if (!left.empty()) {
      std::fprintf(stderr, "Left behind by the tests in %s:", temp_dir->path().c_str());
      for (const std::string& name : left) std::fprintf(stderr, " %s", name.c_str());
      std::fputc('\n', stderr);
      status = 1;
    }
  }
  return status;
}
