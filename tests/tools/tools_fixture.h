// Tests of the child-program service run in a temporary directory of their own, with PATH and the
// fake program's settings under the test's control.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

class ChildServiceTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(temp_dir.path());
    if (const char* path = getenv("PATH")) saved_path_ = path;
    unsetenv("PATH");
    setenv("FAKE_PROGRAM_LOG", (temp_dir / "fake.log").c_str(), 1);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    if (saved_path_)
      setenv("PATH", saved_path_->c_str(), 1);
    else
      unsetenv("PATH");
    unsetenv("FAKE_PROGRAM_LOG");
    unsetenv("FAKE_SCRIPT");
  }

  std::vector<testsupport::FakeRun> runs() const {
    return testsupport::read_fake_log(temp_dir / "fake.log");
  }

  // Installs a fake under a path relative to the temporary directory.
  std::filesystem::path install(const std::string& relative) const {
    std::filesystem::path target = temp_dir / relative;
    return testsupport::install_fake_program(target.parent_path(), target.filename().string());
  }

  static void set_path(const std::string& value) { setenv("PATH", value.c_str(), 1); }
  static void set_script(const std::string& script) { setenv("FAKE_SCRIPT", script.c_str(), 1); }

 private:
  std::filesystem::path previous_dir_;
  std::optional<std::string> saved_path_;
};
