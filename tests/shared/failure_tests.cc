// The failure path and the exit handlers, each in a temporary directory of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shared/exit_handlers.h"
#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "rebuild/work_dir_return.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace {

using testsupport::list_directory;
using testsupport::write_file;
using ::testing::ExitedWithCode;

// Moves the whole process into the temporary directory, because the code under test works with
// names relative to the current one. TearDown moves back before the fixture's members are
// destroyed, so the process does not stay in the temporary directory.
class FailureTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(temp_dir.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_dir_); }

 private:
  std::filesystem::path previous_dir_;
};

// Death tests fork (the default style), so the child works in this fixture's directory.
using FailureDeathTest = FailureTest;

TEST_F(FailureDeathTest, FatalErrorWritesOneLineAndRunsTheHandlersRegisteredSoFar) {
  write_file(temp_dir / WORK_DIR / "MEMBER.TXT", "x");
  // The handler is registered inside the statement, so only the child process has it and this
  // process's own exit is unaffected. The anchored pattern allows no other output on standard
  // error.
  EXPECT_EXIT(
      {
        platform::register_exit_handler(remove_work_dir);
        fatal_error("Something failed");
      },
      ExitedWithCode(255), "^Error: Something failed\n$");
  // The child's memory is gone, but its removal of the directory is on disk, where the parent can
  // see it.
  EXPECT_FALSE(std::filesystem::exists(temp_dir / WORK_DIR));
}

TEST_F(FailureDeathTest, OpenOrDieNamesTheFileAndCutsTheMessageToItsBuffer) {
  // "Can't open file " takes 16 of the 79 characters, which leaves 63 for the name.
  EXPECT_EXIT(open_or_die("codlings.ndx", "r"), ExitedWithCode(255),
              "^Error: Can't open file codlings.ndx\n$");
  // Of these 100 characters 63 are kept and 37 dropped, and the closing newline must still follow.
  std::string long_name(100, 'n');
  EXPECT_EXIT(open_or_die(long_name.c_str(), "r"), ExitedWithCode(255),
              "^Error: Can't open file n{63}\n$");
}

TEST_F(FailureTest, OpenOrDieReturnsTheOpenStream) {
  write_file(temp_dir / "codlings.ndx", "line\r\n");
  // The file was written in lower case and is opened in upper case, so this also covers the lookup
  // that ignores case.
  platform::Stream* stream = open_or_die("CODLINGS.NDX", "r");
  ASSERT_NE(stream, nullptr);
  char line[16];
  // The six bytes on disk come back as five: mode "r" turns CR LF into a single newline.
  EXPECT_EQ(platform::read_line(stream, line, sizeof line), 5u);
  EXPECT_STREQ(line, "line\n");
  platform::close_stream(stream);
}

TEST_F(FailureTest, RemoveWorkDir) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // inside WORK_DIR; a name ending in "/" is a directory
    bool removed;
    std::vector<std::string> left;
  } cases[] = {
      {"ordinary files, with and without a point", {"A.TXT", "NOEXT", "$$$.$$$"}, true, {}},
      {"a hidden file keeps it", {"A.TXT", ".hidden"}, false, {".hidden"}},
      {"a subdirectory keeps it", {"A.TXT", "SUB/"}, false, {"SUB"}},
      {"already empty", {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory(temp_dir / WORK_DIR);
    for (const std::string& file : c.files) {
      // back() needs a non-empty string, so no name in the table may be empty.
      if (file.back() == '/')
        std::filesystem::create_directory(temp_dir / WORK_DIR / file);
      else
        write_file(temp_dir / WORK_DIR / file, "x");
    }
    // A witness beside the work directory: the removal must not reach it.
    write_file(temp_dir / "OUTSIDE.TXT", "x");
    remove_work_dir();
    EXPECT_EQ(std::filesystem::exists(temp_dir / WORK_DIR), !c.removed);
    // Where the directory is gone, the expected list is empty, so list_directory must give an
    // empty list for a missing directory. Where it stays, A.TXT must be deleted all the same.
    EXPECT_EQ(list_directory(temp_dir / WORK_DIR), c.left);
    EXPECT_TRUE(std::filesystem::exists(temp_dir / "OUTSIDE.TXT"));
    // Clears what the two refused cases leave behind, since the next case needs a fresh directory.
    // remove_all accepts a path that no longer exists.
    std::filesystem::remove_all(temp_dir / WORK_DIR);
  }
  remove_work_dir();  // nothing there: nothing happens
  EXPECT_EQ(list_directory(temp_dir.path()), std::vector<std::string>{"OUTSIDE.TXT"});
}

TEST_F(FailureTest, RemoveResponseFileDeletesOnlyIt) {
  write_file(temp_dir / RESPONSE_FILE, "A.TXT\r\n");
  // The response file lists this name, which shows that the files it lists are not deleted with
  // it.
  write_file(temp_dir / "A.TXT", "x");
  remove_response_file();
  EXPECT_EQ(list_directory(temp_dir.path()), std::vector<std::string>{"A.TXT"});
  remove_response_file();  // no file: nothing happens
}

TEST_F(FailureDeathTest, ReturnFromWorkDirRestoresStandardOutputAndTheDirectory) {
  std::filesystem::create_directory(temp_dir / WORK_DIR);
  // Taken before the child changes directory. The later comparison is by path text, so it must be
  // spelled as current_path() reports it.
  std::string start = temp_dir.path().string();
  // In a child of its own, since it moves this process's standard output.
  EXPECT_EXIT(
      {
        platform::change_directory(WORK_DIR);
        platform::reopen_stdout("NUL");
        return_from_work_dir();
        bool back = std::filesystem::current_path() == start;
        std::exit(back && !platform::stdout_on_null() ? 0 : 1);
      },
      ExitedWithCode(0), "");
}

}  // namespace
