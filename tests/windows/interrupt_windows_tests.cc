// Interrupts on Windows: an interrupt at each point where the run acts on one ends the run with
// its message and the status of a program ended by Ctrl-C, and puts every delta file back.
#include <gtest/gtest.h>

#include <csignal>

#include "support/update_package.h"

namespace rebuild_test {

using namespace update_package;
namespace {

TEST_F(UpdatePackageTest, EveryInterruptPointLeavesThePackageAsItWas) {
  write_package(standard_package());
  const auto before = snapshot(start());
  bool after_the_delta = false;
  for (int nth = 1;; ++nth) {
    ASSERT_LT(nth, 300) << "the run never stops reaching interrupt points";
    SCOPED_TRACE("interrupt point " + std::to_string(nth));
    testsupport::RunOptions options;
    options.working_dir = start();
    options.environment = environment();
    options.environment["CODLGEN_RAISE"] = std::to_string(SIGINT) + ":" + std::to_string(nth);
    options.stdout_file = console();
    auto result = testsupport::run_program(WINDOWS_CODLGEN_RAISE_BINARY, {"lzh", "zip", old_dir().string()},
                                           options);
    if (result.exited()) {
      // Past the last point: the run completed.
      EXPECT_EQ(result.exit_code, 0) << testsupport::describe(result);
      EXPECT_TRUE(fs::exists(start() / "CODL2.ZIP"));
      break;
    }
    after_the_delta |= result.err.find("Applying deltas to: beta.txt") != std::string::npos;
    EXPECT_EQ(result.signal, SIGINT) << testsupport::describe(result);
    std::string message = "Error: interrupted\n";
    ASSERT_GE(result.err.size(), message.size()) << testsupport::describe(result);
    EXPECT_EQ(result.err.substr(result.err.size() - message.size()), message);
    // Each run starts from the package as the one before left it: as it was.
    ASSERT_EQ(snapshot(start()), before);
  }
  EXPECT_TRUE(after_the_delta);
}

}  // namespace
}  // namespace rebuild_test
