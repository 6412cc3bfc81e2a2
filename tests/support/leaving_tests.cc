// A test program whose one test leaves behind in its temporary directory what LEAVE_BEHIND asks
// for: "a file", "a capture in a death test's child", or nothing. The support's own tests run it
// to see the test main fail a program that leaves anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/captured_stdout.h"
#include "support/files.h"

namespace {

TEST(Leaving, WhatItIsAskedTo) {
  const char* asked = std::getenv("LEAVE_BEHIND");
  std::string what = asked ? asked : "";
  if (what == "a file") testsupport::write_file(std::string(std::getenv("TMPDIR")) + "/left.txt", "x");
  if (what == "a capture in a death test's child") {
    EXPECT_EXIT(
        {
          testsupport::CapturedStdout captured;
          std::exit(3);
        },
        testing::ExitedWithCode(3), "");
  }
}

}  // namespace
