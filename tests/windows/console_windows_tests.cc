// A run with a console of its own: "CON" is that console, so after the delta loop standard output
// leaves the file it was redirected to, and the pack program writes to the console too.
#include <gtest/gtest.h>

#include "support/update_package.h"
#include "windows/support/run_with_console.h"

namespace rebuild_test {

using namespace update_package;
namespace {

TEST_F(UpdatePackageTest, WithAConsoleTheOutputAfterTheDeltaLoopGoesToTheConsole) {
  write_package(standard_package());
  testsupport::RunOptions options;
  options.working_dir = start();
  options.environment = environment();
  options.stdout_file = console();

  auto result = testsupport::run_program_with_console(testsupport::codlgen_test_settings_binary(),
                                                      {"lzh", "zip", old_dir().string()}, options);

  ASSERT_EQ(result.exit_code, 0) << testsupport::describe(result);
  EXPECT_EQ(result.err, "Applying deltas to: beta.txt\n");
  EXPECT_EQ(console_text(),
            "Reading CODLINGS.NDX - CODLINGS.NDX validated\n"
            "Reading CODLINGS.OLD - CODLINGS.OLD validated\n"
            "Reading CODLINGS.NEW - CODLINGS.NEW validated\n"
            "fake archiver at work\n");
  std::vector<testsupport::FakeRun> runs = fake_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].stdout_target, console().string());
  EXPECT_EQ(runs[1].stdout_target, "NUL");
  EXPECT_EQ(runs[2].stdout_target, "CON");
  for (const testsupport::FakeRun& run : runs) EXPECT_TRUE(run.had_terminal) << run.name;
  EXPECT_TRUE(fs::is_regular_file(start() / "CODL2.ZIP"));
  EXPECT_FALSE(fs::exists(work_dir()));
}

}  // namespace
}  // namespace rebuild_test
