// The test support itself: a fault here would make other tests pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include <csignal>

#include "support/test_support.h"

namespace testsupport {
namespace {

// Runs fake programs through run_program and compares what comes back with what their scripts told
// them to do. The fixture supplies the log path and an environment that carries the script under
// the program's own variable. A typical test installs a fake in temp_dir/bin, runs it, then checks
// the RunResult and often the log or the files it left. The tests outside the fixture cover a
// program that is missing, the life of a TempDir and the check that test_main makes at its end.
class SupportTest : public TempDirTest {
 protected:
  std::filesystem::path log() const { return temp_dir / "fake.log"; }

  RunOptions options_with_script(const std::string& name, const std::string& script) const {
    RunOptions options;
    options.environment = {{"FAKE_PROGRAM_LOG", log().string()}, {fake_script_variable(name), script}};
    return options;
  }
};

// The argument "a b" holds a space on purpose: had it been split, {1} would give "a" and the
// logged argv would have four entries instead of three.
TEST_F(SupportTest, CapturesBothStreamsAndTheExitCodeAndKeepsEachArgumentOneWord) {
  auto program = install_fake_program(temp_dir / "bin", "TOOL.EXE");
  auto result = run_program(program, {"a b", "c"},
                            options_with_script("TOOL.EXE", "out got {1}; err bad {2}; exit 7"));
  EXPECT_EQ(result.exit_code, 7) << describe(result);
  EXPECT_TRUE(result.exited());
  EXPECT_EQ(result.out, "got a b\n");
  EXPECT_EQ(result.err, "bad c\n");
  auto runs = read_fake_log(log());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].name, "TOOL.EXE");
  EXPECT_EQ(runs[0].program, program.string());
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{program.string(), "a b", "c"}));
}

// exited() is false here because signal is not 0, although the program did start and did not time
// out.
TEST_F(SupportTest, ReportsAChildEndedByASignal) {
  auto program = install_fake_program(temp_dir / "bin", "TOOL.EXE");
  auto result = run_program(program, {}, options_with_script("TOOL.EXE", "signal 9"));
  EXPECT_EQ(result.signal, SIGKILL) << describe(result);
  EXPECT_FALSE(result.exited());
}

// The paths compare as plain strings, which works because TempDir keeps its path in canonical
// form, the form in which the child reports its own directory and stdout. argv0 replaces the
// program path, so the log shows the bare name.
TEST_F(SupportTest, RunsInTheGivenDirectoryWithoutATerminalAndLogsWhereStdoutWent) {
  auto program = install_fake_program(temp_dir / "bin", "TOOL.EXE");
  std::filesystem::create_directory(temp_dir / "work");
  auto options = options_with_script("TOOL.EXE", "out to the file");
  options.working_dir = temp_dir / "work";
  options.stdout_file = temp_dir / "out.txt";
  options.argv0 = "TOOL.EXE";
  auto result = run_program(program, {}, options);
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(read_file(temp_dir / "out.txt"), "to the file\n");
  auto runs = read_fake_log(log());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].argv, std::vector<std::string>{"TOOL.EXE"});
  EXPECT_EQ(runs[0].cwd, (temp_dir / "work").string());
  EXPECT_EQ(runs[0].stdout_target, (temp_dir / "out.txt").string());
  EXPECT_FALSE(runs[0].had_terminal);
}

TEST_F(SupportTest, FeedsStandardInput) {
  auto program = install_fake_program(temp_dir / "bin", "TOOL.EXE");
  auto options = options_with_script("TOOL.EXE", "cat");
  options.stdin_text = "line one\nline two\n";
  auto result = run_program(program, {}, options);
  EXPECT_EQ(result.out, "line one\nline two\n") << describe(result);
}

// Both variables are set for both runs. LHA.EXE must follow the one with its own name and exit
// with 3, while MENDO.EXE has none and falls back to FAKE_SCRIPT with 4.
TEST_F(SupportTest, EachInstalledNameFollowsItsOwnScript) {
  auto first = install_fake_program(temp_dir / "bin", "LHA.EXE");
  auto second = install_fake_program(temp_dir / "bin", "MENDO.EXE");
  RunOptions options;
  options.environment = {{"FAKE_PROGRAM_LOG", log().string()},
                         {"FAKE_SCRIPT_LHA_EXE", "exit 3"},
                         {"FAKE_SCRIPT", "exit 4"}};
  EXPECT_EQ(run_program(first, {}, options).exit_code, 3);
  EXPECT_EQ(run_program(second, {}, options).exit_code, 4);
  auto runs = read_fake_log(log());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].name, "LHA.EXE");
  EXPECT_EQ(runs[1].name, "MENDO.EXE");
}

TEST_F(SupportTest, FileActionsWorkOnArgumentsWithDosSeparators) {
  auto program = install_fake_program(temp_dir / "bin", "MENDO.EXE");
  std::filesystem::create_directory(temp_dir / "work");
  write_file(temp_dir / "DELTA", "patched");
  auto options = options_with_script(
      "MENDO.EXE",
      "copy {/3} {2}; create made.txt a\\nb; append made.txt !; delete {1};"
      "if-arg 1 OTHER exit 5; if-exists made.txt exit 6");
  options.working_dir = temp_dir / "work";
  write_file(temp_dir / "work" / "OLD", "old");
  auto result = run_program(program, {"OLD", "$$$.$$$", "..\\DELTA"}, options);
  EXPECT_EQ(result.exit_code, 6) << describe(result);
  EXPECT_EQ(read_file(temp_dir / "work" / "$$$.$$$"), "patched");
  EXPECT_EQ(read_file(temp_dir / "work" / "made.txt"), "a\nb!");
  EXPECT_FALSE(std::filesystem::exists(temp_dir / "work" / "OLD"));
}

// A misspelt action in a script must show up as a failure that names it, not pass as a run that
// did nothing.
TEST_F(SupportTest, AnUnknownActionFailsLoudly) {
  auto program = install_fake_program(temp_dir / "bin", "TOOL.EXE");
  auto result = run_program(program, {}, options_with_script("TOOL.EXE", "frobnicate"));
  EXPECT_EQ(result.exit_code, 99);
  EXPECT_NE(result.err.find("frobnicate"), std::string::npos);
}

// execve fails in the child, whose errno comes back through the report pipe; exited() is then
// false because start_error is set.
TEST(RunProgram, ReportsAProgramThatCannotStart) {
  TempDir dir;
  auto result = run_program(dir / "missing", {});
  EXPECT_FALSE(result.start_error.empty());
  EXPECT_FALSE(result.exited());
}

TEST(TempDirLifetime, IsRemovedWithItsContent) {
  // A copy of the path, since dir is gone when the last check needs it.
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    write_file(dir / "sub" / "file", "x");
    EXPECT_TRUE(std::filesystem::exists(kept / "sub" / "file"));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

// Every test program runs in a temporary directory of its own, below $TMPDIR, and fails when a
// test leaves anything in it, a capture that a death test's child never ended included; the
// directory goes in any case.
TEST(TestProcessTempDir, FailsTheProgramWhenATestLeavesAnythingBehind) {
  const struct {
    const char* left;
    int exit_code;
  } cases[] = {{"", 0}, {"a file", 1}, {"a capture in a death test's child", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    TempDir dir;
    RunOptions options;
    // The child's whole environment: TMPDIR places its process directory below dir, where the
    // checks can find it.
    options.environment = {{"TMPDIR", dir.path().string()}, {"LEAVE_BEHIND", c.left}};
    RunResult result = run_program(LEAVING_TESTS_BINARY, {}, options);
    EXPECT_EQ(result.exit_code, c.exit_code) << describe(result);
    // The two sides are compared as truth values, so the message must appear when the exit code is
    // 1 and must be absent when it is 0.
    EXPECT_EQ(result.err.find("Left behind by the tests in " + dir.path().string() + "/codlgen-") !=
                  std::string::npos,
              c.exit_code != 0)
        << result.err;
    // Holds in the failing cases too, because the process directory is removed with whatever was
    // left in it.
    EXPECT_EQ(list_directory(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace testsupport
