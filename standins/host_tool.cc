#include "host_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "descendants.h"
#include "failure.h"
#include "interrupt_handling.h"
#include "write_confinement.h"

namespace standins {
namespace {

// What a host tool may see of the stand-in's environment: the locale (file-name encoding) and
// the time zone (member time stamps). PATH is fixed: no tool needs to find another program.
const char* const kept_variables[] = {"LANG", "LC_ALL", "LC_CTYPE", "TZ"};
const char* const child_path = "PATH=/usr/bin:/bin";

bool is_program(const std::filesystem::path& candidate) {
  std::error_code error;
  return std::filesystem::is_regular_file(candidate, error) &&
         access(candidate.c_str(), X_OK) == 0;
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Where a tool's standard output and error stream go: a file in memory, so that nothing needs to
// read while the tool runs (no thread, no process) and nothing is left on disk. Only a failed run
// reads it, and then only its end.
class OutputCapture {
 public:
  OutputCapture() : fd_(memfd_create("host-tool-output", MFD_CLOEXEC)) {
    if (fd_ < 0) fail(std::string("cannot make a file for the host tool's output: ") + std::strerror(errno));
  }
  ~OutputCapture() { close(fd_); }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  int fd() const { return fd_; }

  // The last lines the tool wrote, without empty lines and trailing blanks.
  std::string last_lines() const {
    std::string lines;
    size_t count = 0;
    std::string text = end_of_file();
    for (size_t end = text.size(); end > 0 && count < kept_lines;) {
      size_t start = text.find_last_of("\r\n", end - 1);
      start = start == std::string::npos ? 0 : start + 1;
      std::string line = text.substr(start, end - start);
      line.erase(line.find_last_not_of(" \t") + 1);
      if (!line.empty()) {
        lines = lines.empty() ? line : line + "\n" + lines;
        ++count;
      }
      end = start == 0 ? 0 : start - 1;
    }
    if (lines.size() > kept_bytes) lines = "..." + lines.substr(lines.size() - kept_bytes);
    return lines;
  }

 private:
  static constexpr size_t kept_lines = 4, kept_bytes = 512, read_bytes = 4096;

  std::string end_of_file() const {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return "";
    off_t from = status.st_size > static_cast<off_t>(read_bytes) ? status.st_size - static_cast<off_t>(read_bytes) : 0;
    std::string text(static_cast<size_t>(status.st_size - from), '\0');
    size_t done = 0;
    while (done < text.size()) {
      ssize_t got = pread(fd_, text.data() + done, text.size() - done, from + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    text.resize(done);
    return text;
  }

  int fd_;
};

// What the child needs, all of it made before the child exists: between vfork and exec the child
// shares the stand-in's memory and makes system calls only.
struct ChildSetup {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* working_dir;
  int null_input;
  int output;  // the tool's standard output and error stream
  int result_output;  // the tool's standard output instead, where it writes its result there; else -1
  const WriteConfinement* confinement;
  const sigset_t* mask;  // the stand-in's signal mask before it held interrupts back
  pid_t standin;
};

[[noreturn]] void child_fails(const char* what) noexcept {
  ssize_t ignored = write(STDERR_FILENO, what, std::strlen(what));
  (void)ignored;
  _exit(127);
}

[[noreturn]] void exec_in_child(const ChildSetup& setup) noexcept {
  // First of all, so that even the child's own complaints below land where the tool's output goes.
  int standard_output = setup.result_output >= 0 ? setup.result_output : setup.output;
  if (dup2(standard_output, STDOUT_FILENO) < 0 || dup2(setup.output, STDERR_FILENO) < 0)
    child_fails("cannot give the host tool its output file\n");
  // Should the stand-in be killed outright, the kernel kills the tool; should the stand-in have
  // ended before that was arranged, the tool does not start.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != setup.standin)
    child_fails("the stand-in ended before the host tool started\n");
  reset_interrupts_in_child(*setup.mask);
  // A session of its own: no controlling terminal, so /dev/tty cannot be opened to ask anything.
  if (setsid() < 0) child_fails("cannot start a session for the host tool\n");
  if (dup2(setup.null_input, STDIN_FILENO) < 0) child_fails("cannot give the host tool /dev/null\n");
  if (chdir(setup.working_dir) != 0) child_fails("cannot enter the host tool's directory\n");
  // Nothing the tool starts gains rights (a set-user-ID program would be beyond the stand-in's
  // reach); Landlock requires it of an unprivileged process anyway.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) child_fails("cannot confine the host tool\n");
  if (!setup.confinement->apply()) child_fails("the kernel refused to confine the host tool\n");
  execve(setup.program, setup.argv, setup.envp);
  child_fails("cannot run the host tool\n");
}

// Waits until the tool has ended, and only then, with interrupts held, forgets its process id and
// reaps it: an interrupt never meets a process id that may belong to another process by now.
int wait_for_tool(pid_t tool) {
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(tool), &ended, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) fail("lost track of the host tool");
  }
  InterruptsHeld held;
  set_running_tool(0);
  int status = 0;
  while (waitpid(tool, &status, 0) < 0) {
    if (errno != EINTR) fail("lost track of the host tool");
  }
  return status;
}

bool ended_every_descendant() {
  InterruptsHeld held;
  return end_every_descendant();
}

}  // namespace

std::filesystem::path find_host_tool(const HostTool& tool) {
  const char* path = std::getenv("PATH");
  // Split by hand: a string stream would set up the locale machinery at every start.
  const std::string elements = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= elements.size();) {
    size_t end = std::min(elements.find(':', start), elements.size());
    std::string element = elements.substr(start, end - start);
    start = end + 1;
    // A relative element would search the directory the archive is being unpacked into.
    if (element.empty() || element[0] != '/') continue;
    std::filesystem::path candidate = std::filesystem::path(element) / tool.program;
    if (is_program(candidate)) return candidate;
  }
  fail(std::string(tool.program) + " not found along PATH (Debian package " + tool.package + ")");
}

std::string as_operand(const std::string& name) { return !name.empty() && name[0] == '-' ? "./" + name : name; }

std::vector<std::string> host_tool_environment() {
  std::vector<std::string> environment{child_path};
  for (const char* name : kept_variables) {
    const char* value = std::getenv(name);
    if (value != nullptr) environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

HostToolOutcome run_host_tool_for_outcome(const HostTool& tool, const std::vector<std::string>& arguments,
                                          const HostToolRun& run) {
  std::filesystem::path program = find_host_tool(tool);
  std::vector<std::string> words{tool.program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = host_tool_environment();

  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  WriteConfinement confinement(run.result_output >= 0      ? std::filesystem::path()
                               : run.writable_dir.empty() ? run.working_dir
                                                          : run.writable_dir);
  int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_input < 0) fail("cannot open /dev/null");
  OutputCapture output;
  std::fflush(stdout);
  std::fflush(stderr);
  if (!become_reaper()) fail(std::string("cannot keep track of what ") + tool.program + " starts");
  pid_t child;
  {
    // Until the stand-in knows the tool's process id, an interrupt could not end the tool.
    InterruptsHeld held;
    ChildSetup setup{program.c_str(), argv.data(),       envp.data(),  run.working_dir.c_str(),
                     null_input,      output.fd(),       run.result_output, &confinement,
                     &held.mask_before(), getpid()};
    // vfork: the stand-in waits anyway, and copies no page tables for a child that only execs.
    child = vfork();
    if (child == 0) exec_in_child(setup);
    if (child > 0) set_running_tool(child);
  }
  close(null_input);
  if (child < 0) fail(std::string("cannot start ") + tool.program);

  int status = wait_for_tool(child);
  // Before anything is looked at, moved or reported: whatever the tool started is ended.
  if (!ended_every_descendant())
    fail(std::string("cannot end a process that ") + tool.program + " left running");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, "", ""};
  return {false, describe_status(status), output.last_lines()};
}

std::string describe_failure(const HostTool& tool, const HostToolOutcome& outcome) {
  std::string message = std::string(tool.program) + " failed (" + outcome.status + ")";
  return outcome.output.empty() ? message : message + ": " + outcome.output;
}

void run_host_tool(const HostTool& tool, const std::vector<std::string>& arguments, const HostToolRun& run) {
  HostToolOutcome outcome = run_host_tool_for_outcome(tool, arguments, run);
  if (!outcome.succeeded) fail(describe_failure(tool, outcome));
}

void run_host_tool(const HostTool& tool, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir) {
  run_host_tool(tool, arguments, HostToolRun{working_dir, working_dir});
}

}  // namespace standins
