/*
 * Runs the operations on names against real entries in a temporary directory and then looks at the
 * disk itself, not only at the results returned. Names are often passed in another case than the
 * stored one, so the lookup is tested along with each operation. Links are used to tell an entry
 * from what it points to. One test plans a failing rename through the hooks to reach the fallback
 * that the host's own support would otherwise hide.
 */
#include "support/files.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "in_temp_dir.h"
#include "platform/platform.h"
#include "platform/testing/hooks.h"

namespace {

namespace fs = std::filesystem;
using platformtest::InTempDir;
using testsupport::list_directory;
using testsupport::read_file;
using testsupport::write_file;

using Entries = InTempDir;

TEST_F(Entries, ExistenceCountsEveryKindOfEntry) {
  write_file("File.txt", "x");
  fs::create_directory("Dir");
  // Its target does not exist, so it is found only if the link itself is looked at and not
  // followed.
  fs::create_symlink("nowhere", "Dangling");
  for (const char* name : {"file.txt", "DIR", "dangling"})
    EXPECT_TRUE(platform::entry_exists(name)) << name;
  EXPECT_FALSE(platform::entry_exists("missing"));
  // The drive prefix is not dropped: File.txt is there, yet this path finds nothing.
  EXPECT_FALSE(platform::entry_exists("C:\\file.txt"));
}

TEST_F(Entries, ProgramFileMustBeRegularAndExecutable) {
  testsupport::write_executable("Tool.exe", "#!/bin/sh\n");
  write_file("plain.txt", "");
  fs::create_directory("dir");  // directories carry the execute bit too
  fs::create_symlink("Tool.exe", "link.exe");
  EXPECT_TRUE(platform::is_program_file("TOOL.EXE"));
  // Here a link is followed: its target decides.
  EXPECT_TRUE(platform::is_program_file("link.exe"));
  EXPECT_FALSE(platform::is_program_file("plain.txt"));
  EXPECT_FALSE(platform::is_program_file("dir"));
  EXPECT_FALSE(platform::is_program_file("missing.exe"));
}

TEST_F(Entries, DirectoriesAreMadeEnteredAndRemoved) {
  ASSERT_TRUE(platform::make_directory("Work"));
  EXPECT_FALSE(platform::make_directory("WORK"));  // the existing one, found without regard to case
  write_file("Work/inner", "");
  EXPECT_FALSE(platform::remove_directory("work"));  // not empty
  ASSERT_TRUE(platform::change_directory("work"));
  // The directory is entered under its stored spelling, not the one passed in.
  EXPECT_EQ(fs::current_path(), dir() / "Work");
  ASSERT_TRUE(platform::delete_file("INNER"));
  ASSERT_TRUE(platform::change_directory(".."));
  EXPECT_TRUE(platform::remove_directory("work"));
  EXPECT_FALSE(fs::exists("Work"));
  EXPECT_FALSE(platform::delete_file("inner"));
}

using Renaming = InTempDir;

TEST_F(Renaming, NoReplaceRefusesAnExistingTarget) {
  write_file("from", "new");
  write_file("To", "old");
  // TO finds the existing To, so the target counts as taken although no entry has that exact
  // spelling.
  EXPECT_FALSE(platform::rename_no_replace("from", "TO"));
  EXPECT_EQ(read_file("from"), "new");
  EXPECT_EQ(read_file("To"), "old");

  ASSERT_TRUE(platform::rename_no_replace("FROM", "other"));
  EXPECT_FALSE(fs::exists("from"));
  EXPECT_EQ(read_file("other"), "new");
}

// A file system without RENAME_NOREPLACE answers EINVAL; the fallback must still never replace.
TEST_F(Renaming, NoReplaceWithoutKernelSupport) {
  write_file("from", "new");
  write_file("taken", "old");
  ASSERT_TRUE(platform::testing::fail_call("rename", 1, EINVAL));
  EXPECT_FALSE(platform::rename_no_replace("from", "taken"));
  EXPECT_EQ(read_file("taken"), "old");
  // A plan fails one call only, so it is made again for the second rename.
  ASSERT_TRUE(platform::testing::fail_call("rename", 1, EINVAL));
  EXPECT_TRUE(platform::rename_no_replace("from", "free"));
  platform::testing::reset();
  EXPECT_EQ(list_directory("."), (std::vector<std::string>{"free", "taken"}));
  EXPECT_EQ(read_file("free"), "new");
}

using DeleteMatching = InTempDir;

TEST_F(DeleteMatching, AllPatternRemovesFilesAndLinksOnly) {
  write_file("outside/target", "keep me");
  write_file("work/a.txt", "");
  write_file("work/NOPOINT", "");
  write_file("work/.hidden", "");
  write_file("work/sub/inner.txt", "");
  // Absolute targets, since a relative one would be resolved from work, where the link lies.
  fs::create_symlink(dir() / "outside", "work/dirlink");
  fs::create_symlink(dir() / "outside/target", "work/filelink");
  fs::create_symlink("nowhere", "work/dangling");

  platform::delete_matching_files("WORK", "*.*");

  // The link to a directory goes like a file, its target untouched; the real directory stays, and
  // so does the name that begins with a point.
  EXPECT_EQ(list_directory("work"), (std::vector<std::string>{".hidden", "sub"}));
  EXPECT_EQ(list_directory("work/sub"), std::vector<std::string>{"inner.txt"});
  EXPECT_EQ(read_file("outside/target"), "keep me");
  EXPECT_EQ(fs::current_path(), dir());
}

}  // namespace
