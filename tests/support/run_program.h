// Runs a program as a child process the way a user's shell would not: straight through exec, in a
// new session (so it has no controlling terminal), with exactly the environment the test gives.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunOptions {
  std::filesystem::path working_dir;               // empty: the test's own current directory
  std::map<std::string, std::string> environment;  // the child's whole environment
  std::optional<std::string> argv0;                // default: the program path as given
  std::optional<std::string> stdin_text;           // fed through a pipe; else stdin_file
  std::optional<std::filesystem::path> stdin_file; // else /dev/null
  std::optional<std::filesystem::path> stdout_file;  // stdout goes there (truncated), not captured
  // The error stream goes there (truncated); err then holds what it had when the child ended.
  // With stdout_file too, the run ends when the child does, whatever its own children still do.
  std::optional<std::filesystem::path> stderr_file;
  // Kills the child's whole process group (its session) by SIGKILL this long after the start,
  // unless the child has ended by then.
  std::optional<int> kill_group_after_ms;
  int timeout_seconds = 120;  // a safety net against a hung child, then it is killed
  std::vector<int> ignored_signals;  // ignored when the child starts, as nohup or a background job
};

struct RunResult {
  std::string out;           // captured standard output (empty when stdout_file was given)
  std::string err;           // captured error stream
  int exit_code = -1;        // the exit code when the child exited
  int signal = 0;            // the signal number when a signal ended it
  bool timed_out = false;
  std::string start_error;   // why the child could not be started; empty when it was

  bool exited() const { return start_error.empty() && !timed_out && signal == 0; }
};

// Runs program with the arguments (argv[1] onwards) and waits for it.
RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// The whole environment of a host tool that a test runs itself (an archiver packing an old edition,
// say): PATH=/usr/bin:/bin and nothing of the test's own, so that no option variable changes what
// the tool does; and Java's runtime (jlha) keeps no performance-data file in /tmp, which it would
// otherwise leave behind there.
std::map<std::string, std::string> host_tool_environment();

// From now on every orphan among this process's descendants (a child of a killed program) becomes
// its child, so that reap_orphans can wait for it.
void adopt_orphans();

// Waits until every child of this process has ended (after adopt_orphans: every descendant).
void reap_orphans();

// A readable account of a result, for failure messages: EXPECT_EQ(..) << describe(result).
std::string describe(const RunResult& result);

// The processes that pid has as children, as /proc lists them for each of its threads.
std::vector<pid_t> children_of(pid_t pid);

}  // namespace testsupport
