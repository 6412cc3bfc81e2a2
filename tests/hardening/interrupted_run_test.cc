// Runs that cannot go on: a starting directory the user may not write, a run started without its
// standard streams. (A killed run and the next one: recovery_test.cc.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "support/update_package.h"

namespace hardening {

using namespace update_package;
namespace {

using testsupport::describe;

class StoppedRun : public UpdatePackageTest {};

TEST_F(StoppedRun, AReadOnlyStartingDirectoryStopsBeforeAnythingChanges) {
  write_package(package_with_two_deltas());
  // The run is made as an unprivileged user, for whom the permissions hold.
  for (const fs::path& dir : {temp_dir.path(), root(), old_dir(), bin()})
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(start(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // The build tree may lie where the unprivileged user cannot reach (a clone in a private
  // temporary directory), so the program runs from a copy beside the package.
  const fs::path program = temp_dir.path() / "codlgen_copy";
  fs::copy_file(testsupport::codlgen_test_settings_binary(), program);
  Snapshot before = snapshot(root());
  testsupport::RunResult result =
      run({program.string(), "lzh", "zip", old_dir().string()}, AS_NOBODY_BINARY);
  fs::permissions(start(), fs::perms::owner_all);
  EXPECT_EQ(result.exit_code, 255) << describe(result);
  EXPECT_EQ(error_lines(result), std::vector<std::string>{"Error: Unable to create working directory"});
  EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
}

// Started without standard output or error stream, the run must still complete, and what it
// would have printed must land in no file of its own: the descriptors it finds free are not
// mistaken for the console.
TEST_F(StoppedRun, ARunStartedWithoutStandardStreamsWritesIntoNoFile) {
  for (const char* closed : {"1", "2", "12"}) {
    SCOPED_TRACE(std::string("closed ") + closed);
    fresh_root("case");
    write_package(package_with_two_deltas());
    Snapshot index_before;
    for (const char* name : {"codlings.ndx", "codlings.old", "codlings.new"})
      index_before[name] = testsupport::read_file(start() / name);
    testsupport::RunResult result = run(
        {closed, testsupport::codlgen_test_settings_binary().string(), "lzh", "zip", old_dir().string()},
        WITHOUT_STREAMS_BINARY);
    EXPECT_EQ(result.exit_code, 0) << describe(result);
    for (const auto& [name, content] : index_before)
      EXPECT_EQ(testsupport::read_file(start() / name), content) << name;
    EXPECT_TRUE(fs::exists(start() / "CODL2.ZIP"));
    EXPECT_FALSE(fs::exists(work_dir()));
  }
}

}  // namespace
}  // namespace hardening
