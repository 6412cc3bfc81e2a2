/*
 * Starts children through platform::run_program and checks the reported outcome: how the child
 * ended, or why it never started. The fixture puts a copy of the probe in the current directory,
 * and run() completes the argument list before each start. What a child received is read back from
 * a file the probe writes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "in_temp_dir.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platform::ChildOutcome;
using platformtest::InTempDir;
using testsupport::read_file;
using testsupport::write_executable;
using testsupport::write_file;

class ChildPrograms : public InTempDir {
 protected:
  // The probe, copied here under a name of mixed case.
  void SetUp() override { fs::copy_file(PLATFORM_PROBE, "Probe.Bin"); }

  // Takes the words by value so that it can append the null pointer that ends an argument list.
  static ChildOutcome run(const char* path, std::vector<const char*> words) {
    words.push_back(nullptr);
    return platform::run_program(path, words.data());
  }
};

TEST_F(ChildPrograms, OutcomeTellsExitCodeAndSignal) {
  struct Case {
    const char* action;
    const char* value;
    ChildOutcome::Kind kind;
    int code;
  } cases[] = {
      {"exit", "0", ChildOutcome::exited, 0},
      {"exit", "3", ChildOutcome::exited, 3},
      {"exit", "255", ChildOutcome::exited, 255},
      {"signal", "9", ChildOutcome::signalled, SIGKILL},
      {"signal", "15", ChildOutcome::signalled, SIGTERM},
  };
  for (const Case& c : cases) {
    // The copy on disk is named Probe.Bin, so each start also relies on the name being matched
    // without regard to case.
    ChildOutcome outcome = run("PROBE.BIN", {"probe", c.action, c.value});
    EXPECT_EQ(outcome.kind, c.kind) << c.action << " " << c.value;
    EXPECT_EQ(outcome.code, c.code) << c.action << " " << c.value;
  }
}

TEST_F(ChildPrograms, ArgumentWordsArriveUnchanged) {
  // words.txt names the probe's output file; the words after it are written there one per line, so
  // the empty word shows up as an empty line.
  ChildOutcome outcome = run(
      ".\\probe.bin", {"probe", "args", "words.txt", "a b", "  lead", "", "x\\y", "*.*", "$HOME"});
  ASSERT_EQ(outcome.kind, ChildOutcome::exited);
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(read_file("words.txt"), "a b\n  lead\n\nx\\y\n*.*\n$HOME\n");
}

TEST_F(ChildPrograms, ChildGetsTheEnvironment) {
  setenv("PLATFORM_TEST_VALUE", "from parent", 1);
  ChildOutcome outcome = run("probe.bin", {"probe", "env", "env.txt", "PLATFORM_TEST_VALUE"});
  // Removed before the assertions, since a failing ASSERT_EQ returns at once and would leave the
  // variable set for later tests.
  unsetenv("PLATFORM_TEST_VALUE");
  ASSERT_EQ(outcome.kind, ChildOutcome::exited);
  EXPECT_EQ(read_file("env.txt"), "from parent");
}

TEST_F(ChildPrograms, NotFoundAndExecRefusedAreKeptApart) {
  fs::create_directory("dir.exe");
  write_file("plain.exe", "#!/bin/sh\nexit 0\n");
  // The literal is split because E would otherwise be read as another digit of the hex escape. The
  // length is 1 + 14 = 15 bytes.
  write_executable("garbage.exe", std::string("\x7f"
                                              "ELF not really",
                                              15));
  write_executable("nointerp.exe", "#!/nonexistent/interpreter\n");
  // The interpreter exists but cannot be executed, so the script is refused, whereas starting
  // plain.exe directly counts as not found.
  write_executable("badinterp.exe", "#!" + (dir() / "plain.exe").string() + "\n");
  struct Case {
    const char* path;
    ChildOutcome::Kind kind;
  } cases[] = {
      {"missing.exe", ChildOutcome::not_found},
      {"dir.exe", ChildOutcome::not_found},
      {"plain.exe", ChildOutcome::not_found},  // not executable
      {"C:\\probe.bin", ChildOutcome::not_found},
      {"garbage.exe", ChildOutcome::exec_refused},
      {"nointerp.exe", ChildOutcome::exec_refused},
      {"badinterp.exe", ChildOutcome::exec_refused},  // its interpreter is not executable
  };
  for (const Case& c : cases) {
    ChildOutcome outcome = run(c.path, {"x", nullptr});
    EXPECT_EQ(outcome.kind, c.kind) << c.path;
    // No child ran, so there is no exit status or signal to report and the code stays 0.
    EXPECT_EQ(outcome.code, 0) << c.path;
  }
}

TEST_F(ChildPrograms, ScriptRunsAsTheProgramItself) {
  write_executable("Script.Exe", "#!/bin/sh\nexit 7\n");
  ChildOutcome outcome = run("SCRIPT.EXE", {"SCRIPT.EXE"});
  EXPECT_EQ(outcome.kind, ChildOutcome::exited);
  EXPECT_EQ(outcome.code, 7);
}

}  // namespace
