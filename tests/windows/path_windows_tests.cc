// PATH on Windows: elements separated by ";", tried in order, for the archivers and for the
// delta applier's fallback when the starting directory holds no MENDO.EXE.
#include <gtest/gtest.h>

#include "rebuild_e2e/rebuild_fixture.h"

namespace rebuild_test {
namespace {

TEST_F(RebuildTest, ProgramsAreFoundAlongAPathOfSeveralElements) {
  write_edition(standard_edition());
  fs::create_directories(root() / "tools");
  fs::remove(start() / "MENDO.EXE");
  install_tool(root() / "tools", "MENDO.EXE");
  testsupport::RunOptions options;
  options.working_dir = start();
  options.environment = environment();
  std::string path = (root() / "missing").string() + ";" + (root() / "tools").string() + ";" +
                     bin().string();
  options.environment["PATH"] = path;
  options.stdout_file = console();

  auto result = testsupport::run_program(testsupport::codlgen_test_settings_binary(),
                                         {"lzh", "zip", old_dir().string()}, options);

  ASSERT_EQ(result.exit_code, 0) << testsupport::describe(result);
  std::vector<testsupport::FakeRun> runs = fake_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].argv[0], bin().string() + "\\LHA.EXE");
  EXPECT_EQ(runs[1].program, (root() / "tools" / "MENDO.EXE").string());
  EXPECT_EQ(runs[1].argv[0], "MENDO.EXE");
  EXPECT_EQ(runs[2].argv[0], bin().string() + "\\PKZIP.EXE");
  EXPECT_EQ(testsupport::read_file(start() / "beta.txt"), "beta, second edition\n");
}

}  // namespace
}  // namespace rebuild_test
