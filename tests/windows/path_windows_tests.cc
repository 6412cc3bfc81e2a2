// PATH on Windows: elements separated by ";", tried in order, for the archivers and for the
// delta applier's fallback when the starting directory holds no MENDO.EXE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "support/update_package.h"

namespace rebuild_test {

using namespace update_package;
namespace {

// The run works only if the search moves past a directory that does not exist, takes the applier
// from the second element and both archivers from the third.
TEST_F(UpdatePackageTest, ProgramsAreFoundAlongAPathOfSeveralElements) {
  write_package(standard_package());
  fs::create_directories(root() / "tools");
  // Without this the applier would be found in the starting directory and PATH would not be
  // consulted for it.
  fs::remove(start() / "MENDO.EXE");
  install_tool(root() / "tools", "MENDO.EXE");
  testsupport::RunOptions options;
  options.working_dir = start();
  options.environment = environment();
  // "missing" is not created here, so a search that gave up at the first bad element would find no
  // program at all.
  std::string path =
      (root() / "missing").string() + ";" + (root() / "tools").string() + ";" + bin().string();
  options.environment["PATH"] = path;
  options.stdout_file = console();

  auto result = testsupport::run_program(testsupport::codlgen_test_settings_binary(),
                                         {"lzh", "zip", old_dir().string()}, options);

  ASSERT_EQ(result.exit_code, 0) << testsupport::describe(result);
  std::vector<testsupport::FakeRun> runs = fake_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].argv[0], bin().string() + "\\LHA.EXE");
  // The applier is started under its bare name even when PATH supplied it, so only the recorded
  // program path shows which copy ran.
  EXPECT_EQ(runs[1].program, (root() / "tools" / "MENDO.EXE").string());
  EXPECT_EQ(runs[1].argv[0], "MENDO.EXE");
  EXPECT_EQ(runs[2].argv[0], bin().string() + "\\PKZIP.EXE");
  EXPECT_EQ(testsupport::read_file(start() / "beta.txt"), "beta, second edition\n");
}

// The directory argument reaches Windows as composed, whatever separators and case it is given in.
TEST_F(UpdatePackageTest, TheOldArchiveDirectoryMayBeSpelledAnyWindowsWay) {
  std::string dir = old_dir().string();
  std::string slashes = dir;
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  std::string lower = dir;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The four spellings cover forward slashes, a trailing backslash, lower case, and forward
  // slashes with a trailing one.
  for (const std::string& spelling : {slashes, dir + "\\", lower, slashes + "/"}) {
    SCOPED_TRACE(spelling);
    // Each round starts over: wiping the directory also removes the last round's CODL2.ZIP and
    // MENDO.EXE, and dropping the log keeps the count of runs at three instead of adding up.
    fs::remove_all(start());
    fs::create_directories(start());
    install_tool(start(), "MENDO.EXE");
    fs::remove(log());
    write_package(standard_package());

    auto result = run({"lzh", "zip", spelling});

    ASSERT_EQ(result.exit_code, 0) << testsupport::describe(result);
    std::vector<testsupport::FakeRun> runs = fake_runs();
    ASSERT_EQ(runs.size(), 3u);
    // The argument keeps the spelling it was given, so the files themselves are compared and not
    // the text of their paths.
    EXPECT_TRUE(fs::equivalent(runs[0].argv.back(), old_archive("LZH"))) << runs[0].argv.back();
    EXPECT_TRUE(fs::is_regular_file(start() / "CODL2.ZIP"));
  }
}

}  // namespace
}  // namespace rebuild_test
