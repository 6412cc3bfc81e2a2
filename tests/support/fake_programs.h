// Fake external programs for end-to-end tests.
//
// install_fake_program copies the fake program into a directory under a name (LHA.EXE, MENDO.EXE,
// ...). Every run of an installed copy appends a record to the log file named by the environment
// variable FAKE_PROGRAM_LOG (when set): the name it was installed under, the file that ran, its
// argv, its current directory, the target of its standard output (/proc/self/fd/1) and whether
// it has a controlling terminal.
//
// It then carries out a script of actions taken from the environment: FAKE_SCRIPT_<NAME>, where
// NAME is the installed name upper-cased with every character other than a letter or digit made
// "_" (LHA.EXE reads FAKE_SCRIPT_LHA_EXE), else FAKE_SCRIPT. Actions are separated by ";" or line
// feeds; without a script, or at its end, the program exits 0.
//
//   exit N              exit with code N
//   signal N            end by signal N
//   out TEXT            write TEXT and a line feed to standard output
//   err TEXT            write TEXT and a line feed to the error stream
//   cat                 copy standard input to standard output
//   create FILE TEXT    create or overwrite FILE holding TEXT (no line feed added)
//   append FILE TEXT    append TEXT to FILE
//   copy FROM TO        copy a file, overwriting TO
//   delete FILE         delete a file
//   mkdir DIR           create a directory
//   if-arg N VALUE ACTION        carry out ACTION only when argv[N] is VALUE
//   if-exists FILE ACTION        carry out ACTION only when FILE exists
//
// In every word and text, {N} stands for argv[N] and {/N} for argv[N] with each backslash turned
// into a slash (a DOS-style path the host can open); in TEXT, \n is a line feed and \\ a
// backslash. File names are host paths, relative to the current directory of the fake.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Copies the fake program to dir/name, executable; returns that path.
std::filesystem::path install_fake_program(const std::filesystem::path& dir,
                                           const std::string& name);

// The environment variable that holds the script of the fake installed under name.
std::string fake_script_variable(const std::string& name);

struct FakeRun {
  std::string name;                // the name the fake was installed under
  std::string program;             // the host path of the file that ran
  std::vector<std::string> argv;   // argv[0] included
  std::string cwd;                 // the host's current directory of the run
  std::string stdout_target;       // where its standard output went, e.g. /dev/null
  bool had_terminal = false;       // whether it could open /dev/tty
};

// Every run recorded in the log, in order; empty when there is no log.
std::vector<FakeRun> read_fake_log(const std::filesystem::path& log);

}  // namespace testsupport
