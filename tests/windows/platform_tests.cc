// What only the Win32 platform layer does: DOS paths handed to Windows as they are, hidden and
// system files, devices and child programs, each in a fresh temporary directory that is current
// while the test runs. The contract tests of tests/platform/contract, built here too, hold what
// every host's layer does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/test_support.h"

using namespace testsupport;

namespace {

// Full path of the helper program that plays the child in the tests below; the devices test also
// passes it to the helper, which then starts itself.
const std::string probe = PLATFORM_PROBE_BINARY;

// Makes the temporary directory current for the length of a test, so bare names such as "a.txt"
// mean files in it.
class PlatformTest : public TempDirTest {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof previous_dir, previous_dir);
    ASSERT_TRUE(SetCurrentDirectoryA(temp_dir.path().string().c_str()));
  }
  void TearDown() override {
    // Streams are closed and the directory left before the fixture goes away, because Windows does
    // not remove a directory that is current in a running process.
    platform::close_all_streams();
    SetCurrentDirectoryA(previous_dir);
  }

  // Filled before the change of directory and used to go back afterwards, so later tests do not
  // start in a directory of this one.
  char previous_dir[MAX_PATH];
};

// The count is of streams, not files: a.txt is opened twice and b.txt once, which gives 3. The
// second call must give 0, so closed streams are no longer tracked.
TEST_F(PlatformTest, CloseAllClosesOnlyTheLayersOwnStreams) {
  write_file("a.txt", "a");
  ASSERT_NE(platform::open_stream("a.txt", "r"), nullptr);
  ASSERT_NE(platform::open_stream("b.txt", "w"), nullptr);
  ASSERT_NE(platform::open_stream("a.txt", "rb"), nullptr);
  EXPECT_EQ(platform::close_all_streams(), 3);
  EXPECT_EQ(platform::close_all_streams(), 0);
  // Files closed: they can be deleted now, and standard output still works.
  EXPECT_TRUE(platform::delete_file("a.txt"));
  EXPECT_TRUE(platform::delete_file("b.txt"));
  // Printing an empty string puts nothing in the test output, yet still goes through the layer's
  // output call after the closing.
  platform::print_out("%s", "");
  platform::flush_out();
}

TEST_F(PlatformTest, DosPathsReachTheFileSystemAsComposed) {
  ASSERT_TRUE(platform::make_directory("Sub"));
  write_file(temp_dir / "Sub" / "Member.Txt", "m");
  // The spellings differ from the name on disk in case, in separator and by a detour through "..",
  // and all must lead to the same file.
  for (const char* path :
       {"Sub\\Member.Txt", "SUB\\MEMBER.TXT", "sub/member.txt", ".\\SUB\\..\\Sub\\member.txt"}) {
    EXPECT_TRUE(platform::entry_exists(path)) << path;
    EXPECT_TRUE(platform::is_program_file(path)) << path;
  }
  EXPECT_TRUE(platform::entry_exists("SUB"));
  EXPECT_FALSE(platform::is_program_file("SUB")) << "a directory is no program";
  EXPECT_FALSE(platform::entry_exists("Sub\\nothing"));
  std::string drive_path = temp_dir.path().string() + "\\SUB\\MEMBER.TXT";
  EXPECT_TRUE(platform::entry_exists(drive_path.c_str()));
  EXPECT_TRUE(platform::change_directory("SUB"));
  EXPECT_TRUE(platform::entry_exists("member.txt"));
  EXPECT_TRUE(platform::change_directory(".."));
  // The test has stepped back out of SUB by now, so the member file is what keeps the directory
  // from being removed.
  EXPECT_FALSE(platform::remove_directory("SUB")) << "not empty";
}

// The buffer must hold the text and its terminating null: with 8 bytes, "1234567" fits and
// "12345678" does not. Mixed separators come back unchanged.
TEST_F(PlatformTest, ResolvePathChecksTheLengthOnly) {
  char host[8];
  EXPECT_TRUE(platform::resolve_path("C:\\A/b", host, sizeof host));
  EXPECT_STREQ(host, "C:\\A/b");
  EXPECT_TRUE(platform::resolve_path("1234567", host, sizeof host));
  EXPECT_FALSE(platform::resolve_path("12345678", host, sizeof host));
  EXPECT_EQ(platform::path_list_separator(), ';');
}

// A drive letter with a colon is enough, so "c:dir" counts as absolute though Windows resolves it
// against the current directory of that drive. "1:\x" fails because a digit is no drive letter.
TEST(PathTest, AbsolutePathsStartAtTheRootOrADrive) {
  struct Case {
    const char* path;
    bool absolute;
  } cases[] = {{"\\dir", true},   {"/dir", true},   {"C:\\dir", true}, {"c:dir", true},
               {"dir\\x", false}, {"..\\x", false}, {"1:\\x", false},  {"", false}};
  for (const Case& c : cases) EXPECT_EQ(platform::is_absolute_path(c.path), c.absolute) << c.path;
}

TEST_F(PlatformTest, RenameNoReplaceLeavesAnExistingTargetAlone) {
  write_file("from.txt", "new");
  write_file("to.txt", "old");
  // A refused rename must leave both files with their contents; the same pair is then renamed with
  // replacement, which shows that only the existing target stood in the way.
  EXPECT_FALSE(platform::rename_no_replace("from.txt", "to.txt"));
  EXPECT_EQ(read_file(temp_dir / "to.txt"), "old");
  EXPECT_EQ(read_file(temp_dir / "from.txt"), "new");
  EXPECT_TRUE(platform::rename_replace("from.txt", "to.txt"));
  EXPECT_EQ(read_file(temp_dir / "to.txt"), "new");
  EXPECT_FALSE(platform::entry_exists("from.txt"));
  CreateDirectoryA("work", nullptr);
  write_file(temp_dir / "work" / "$$$.$$$", "rebuilt");
  // With no target in the way the same call succeeds, here moving a file out of a subdirectory
  // under a new name.
  EXPECT_TRUE(platform::rename_no_replace("work\\$$$.$$$", "member.txt"));
  EXPECT_EQ(read_file(temp_dir / "member.txt"), "rebuilt");
}

TEST_F(PlatformTest, DeleteMatchingFilesKeepsHiddenSystemFilesAndDirectories) {
  CreateDirectoryA("work", nullptr);
  // NOPOINT is there because "*.*" must match names without a dot too, as Windows wildcards do.
  for (const char* name : {"a.txt", "NOPOINT", "b.c", "hidden.txt", "system.txt"}) {
    write_file(temp_dir / "work" / name, "x");
  }
  CreateDirectoryA("work\\subdir", nullptr);
  write_file(temp_dir / "work" / "subdir" / "inner.txt", "x");
  SetFileAttributesA("work\\hidden.txt", FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA("work\\system.txt", FILE_ATTRIBUTE_SYSTEM);
  platform::delete_matching_files("work", "*.*");
  EXPECT_EQ(list_directory(temp_dir / "work"),
            (std::vector<std::string>{"hidden.txt", "subdir", "system.txt"}));
  EXPECT_EQ(list_directory(temp_dir / "work" / "subdir"), std::vector<std::string>{"inner.txt"});
  // The current directory must be the same after the deletion, which would catch a layer that
  // changes into the directory and does not come back.
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_EQ(std::filesystem::path(current), temp_dir.path());
}

// The pattern is in upper case and the file in lower case, so a.txt goes only if matching ignores
// case; b.dat shows that the pattern still selects.
TEST_F(PlatformTest, DeleteMatchingFilesTakesADirectoryWithATrailingSeparator) {
  CreateDirectoryA("work", nullptr);
  write_file(temp_dir / "work" / "a.txt", "x");
  write_file(temp_dir / "work" / "b.dat", "x");
  platform::delete_matching_files("work\\", "*.TXT");
  EXPECT_EQ(list_directory(temp_dir / "work"), std::vector<std::string>{"b.dat"});
}

// ---- child programs ----------------------------------------------------------------------

std::string echo_words(const std::vector<const char*>& words) {
  // The first word is only the name the child sees as its own; the file to start is given
  // separately. The list must end in a null pointer, and words.txt is a relative name, so child
  // and test must share the current directory.
  std::vector<const char*> argv = {"platform_probe.exe", "echo", "words.txt"};
  argv.insert(argv.end(), words.begin(), words.end());
  argv.push_back(nullptr);
  platform::ChildOutcome outcome = platform::run_program(probe.c_str(), argv.data());
  EXPECT_EQ(outcome.kind, platform::ChildOutcome::exited);
  EXPECT_EQ(outcome.code, 0);
  return read_file("words.txt");
}

TEST_F(PlatformTest, EveryArgumentWordArrivesAsOneWord) {
  // The hard cases are the empty word, which vanishes unless quoted, backslashes before a quote,
  // and a quoted word ending in a backslash, which would otherwise escape the closing quote. The
  // last ones hold characters that a shell or response file reader might treat specially.
  std::vector<const char*> words = {"plain",
                                    "two words",
                                    "",
                                    "tab\there",
                                    "quote\"inside",
                                    "\"",
                                    "C:\\dir with blank\\",
                                    "back\\\\\"slash",
                                    "\\\\",
                                    "..\\MENDO.EXE",
                                    "$$$.$$$",
                                    "@codlgen.rsp",
                                    "a -!@ -e"};
  std::string expected;
  for (const char* word : words) expected += "[" + std::string(word) + "]\n";
  EXPECT_EQ(echo_words(words), expected);
}

TEST_F(PlatformTest, ChildStatusesKeepNotFoundApartFromARefusedStart) {
  // A directory with a program's name counts as not found, while a file that exists but cannot be
  // loaded counts as refused.
  CreateDirectoryA("DIR.EXE", nullptr);
  write_file("TEXT.EXE", "this is no program\r\n");
  const char* const argv[] = {"X.EXE", nullptr};
  EXPECT_EQ(platform::run_program("MISSING.EXE", argv).kind, platform::ChildOutcome::not_found);
  EXPECT_EQ(platform::run_program("NODIR\\X.EXE", argv).kind, platform::ChildOutcome::not_found);
  EXPECT_EQ(platform::run_program("DIR.EXE", argv).kind, platform::ChildOutcome::not_found);
  EXPECT_EQ(platform::run_program("TEXT.EXE", argv).kind, platform::ChildOutcome::exec_refused);
  // Windows would run a batch file through cmd.exe; no child runs through a shell.
  for (const char* script : {"RUN.BAT", "run.cmd"}) {
    write_file(script, "echo ran> ran.txt\r\n");
    EXPECT_EQ(platform::run_program(script, argv).kind, platform::ChildOutcome::exec_refused)
        << script;
  }
  // Either script would have created ran.txt in the current directory, so its absence shows that
  // neither ran.
  EXPECT_FALSE(platform::entry_exists("ran.txt"));
}

// Codes above 255 are held at 255 and not cut to their low byte, which would turn 256 into 0 and
// look like success. The access violation status becomes signal 11 and the Ctrl-C status signal 2.
TEST_F(PlatformTest, ExitCodesAndAbnormalEndsAreTold) {
  struct Case {
    const char* code;
    platform::ChildOutcome::Kind kind;
    int value;
  } cases[] = {{"0", platform::ChildOutcome::exited, 0},
               {"7", platform::ChildOutcome::exited, 7},
               {"255", platform::ChildOutcome::exited, 255},
               {"256", platform::ChildOutcome::exited, 255},
               {"0xC0000005", platform::ChildOutcome::signalled, 11},
               {"0xC000013A", platform::ChildOutcome::signalled, 2}};
  for (const Case& c : cases) {
    const char* const argv[] = {"platform_probe.exe", "exit", c.code, nullptr};
    platform::ChildOutcome outcome = platform::run_program(probe.c_str(), argv);
    EXPECT_EQ(outcome.kind, c.kind) << c.code;
    EXPECT_EQ(outcome.code, c.value) << c.code;
  }
}

TEST_F(PlatformTest, ChildRunsInTheCurrentDirectoryWithTheEnvironment) {
  ASSERT_TRUE(platform::make_directory("work"));
  ASSERT_TRUE(platform::change_directory("work"));
  // The path is relative to "work", so the file lands in the temporary directory only if the child
  // started where the parent stood.
  const char* const argv[] = {"platform_probe.exe", "echo", "..\\from-work.txt", "w", nullptr};
  EXPECT_EQ(platform::run_program(probe.c_str(), argv).kind, platform::ChildOutcome::exited);
  ASSERT_TRUE(platform::change_directory(".."));
  EXPECT_EQ(read_file(temp_dir / "from-work.txt"), "[w]\n");
  EXPECT_NE(platform::get_env("PATH"), nullptr);
  EXPECT_EQ(platform::get_env("CODLGEN_SURELY_UNSET_VARIABLE"), nullptr);
}

// ---- standard output and devices, in a process of their own ------------------------

TEST_F(PlatformTest, NulDiscardsParentAndChildOutputAndConGivesBackTheStartingOutput) {
  // Switching standard output would silence the test program itself, so a separate process does
  // it. Its exit codes 3 and 4 tell which of the two switches failed.
  RunResult result = run_program(probe, {"devices", probe});
  ASSERT_TRUE(result.exited()) << describe(result);
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  // The two lines written on NUL are missing, and each parent line comes before its child's, so
  // the parent's buffered text must be out before a child starts. The error stream is not affected
  // by the switch.
  EXPECT_EQ(result.out, "parent before\nchild before\nparent after\nchild after\n");
  EXPECT_EQ(result.err, "error while on NUL\n");
}

// Names must match exactly: even "nul" and "NUL:" are refused. This runs in the test program
// itself, so a refusal must also leave its output where it was.
TEST(DeviceTest, StandardOutputGoesOnlyToNulOrCon) {
  for (const char* device : {"PRN", "AUX", "nul", "NUL:", "CONOUT$", ""}) {
    EXPECT_FALSE(platform::reopen_stdout(device)) << device;
    EXPECT_FALSE(platform::stdout_on_null()) << device;
  }
}

}  // namespace
