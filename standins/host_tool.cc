#include "host_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "failure.h"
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

// The tool runs in a session of its own, so an interrupt from the keyboard, a hang-up or a
// termination reaches the stand-in alone: while the tool runs, the stand-in hands each of them on
// to the tool, waits for it to end and then fails as usual, so its temporary directories are
// removed. Should the stand-in itself be killed, the kernel kills the tool (PR_SET_PDEATHSIG).
volatile sig_atomic_t running_tool = 0;

void hand_on_to_the_tool(int signal_number) {
  pid_t tool = running_tool;
  if (tool > 0) kill(tool, signal_number);
}

const int handed_on[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr size_t handed_on_count = sizeof handed_on / sizeof handed_on[0];

// The signals stay blocked from before the tool starts until the stand-in knows its process id,
// so none arriving in between is lost.
class SignalsHandedOn {
 public:
  SignalsHandedOn() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal_number : handed_on) sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, &old_mask_);
    struct sigaction forward {};
    forward.sa_handler = hand_on_to_the_tool;
    sigemptyset(&forward.sa_mask);
    for (size_t i = 0; i < handed_on_count; ++i) sigaction(handed_on[i], &forward, &old_[i]);
  }
  ~SignalsHandedOn() {
    running_tool = 0;
    restore();
  }
  void tool_started(pid_t tool) const {
    running_tool = tool;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal_number : handed_on) sigaddset(&blocked, signal_number);
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
  }
  // The tool gets the dispositions and the mask the stand-in was started with.
  void restore() const {
    for (size_t i = 0; i < handed_on_count; ++i) sigaction(handed_on[i], &old_[i], nullptr);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  SignalsHandedOn(const SignalsHandedOn&) = delete;
  SignalsHandedOn& operator=(const SignalsHandedOn&) = delete;

 private:
  struct sigaction old_[handed_on_count] {};
  sigset_t old_mask_{};
};

// What the child needs, all of it made before the child exists: between vfork and exec the child
// shares the stand-in's memory and makes system calls only.
struct ChildSetup {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* working_dir;
  int null_input;
  const WriteConfinement* confinement;
  const SignalsHandedOn* signals;
  pid_t standin;
};

[[noreturn]] void child_fails(const char* what) noexcept {
  ssize_t ignored = write(STDERR_FILENO, what, std::strlen(what));
  (void)ignored;
  _exit(127);
}

[[noreturn]] void exec_in_child(const ChildSetup& setup) noexcept {
  setup.signals->restore();
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != setup.standin)
    child_fails("the stand-in ended before the host tool started\n");
  // A session of its own: no controlling terminal, so /dev/tty cannot be opened to ask anything.
  if (setsid() < 0) child_fails("cannot start a session for the host tool\n");
  if (dup2(setup.null_input, STDIN_FILENO) < 0) child_fails("cannot give the host tool /dev/null\n");
  if (chdir(setup.working_dir) != 0) child_fails("cannot enter the host tool's directory\n");
  if (!setup.confinement->apply()) child_fails("the kernel refused to confine the host tool\n");
  // The tool gets no descriptor but the standard ones: none of what the stand-in inherited (the
  // lock codlgen holds on its starting directory, say) is the tool's to hold.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) child_fails("cannot close the host tool's descriptors\n");
  execve(setup.program, setup.argv, setup.envp);
  child_fails("cannot run the host tool\n");
}

}  // namespace

std::filesystem::path find_host_tool(const HostTool& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream elements(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string element;
  while (std::getline(elements, element, ':')) {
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

void run_host_tool(const HostTool& tool, const std::vector<std::string>& arguments, const HostToolRun& run) {
  std::filesystem::path program = find_host_tool(tool);
  std::vector<std::string> words{tool.program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = host_tool_environment();

  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  WriteConfinement confinement(run.writable_dir.empty() ? run.working_dir : run.writable_dir);
  int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_input < 0) fail("cannot open /dev/null");
  std::fflush(stdout);
  std::fflush(stderr);
  SignalsHandedOn while_the_tool_runs;
  ChildSetup setup{program.c_str(), argv.data(), envp.data(), run.working_dir.c_str(),
                   null_input,      &confinement, &while_the_tool_runs, getpid()};
  // vfork: the stand-in waits anyway, and copies no page tables for a child that only execs.
  pid_t child = vfork();
  if (child == 0) exec_in_child(setup);
  close(null_input);
  if (child < 0) fail(std::string("cannot start ") + tool.program);
  while_the_tool_runs.tool_started(child);

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) fail(std::string("lost track of ") + tool.program);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail(std::string(tool.program) + " failed (" + describe_status(status) + ")");
}

void run_host_tool(const HostTool& tool, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir) {
  run_host_tool(tool, arguments, HostToolRun{working_dir, working_dir});
}

}  // namespace standins
