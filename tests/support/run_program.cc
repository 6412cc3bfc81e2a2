/*
 * Starts a program with fork and execve, exchanges its streams through pipes or files, and gathers
 * how it ended. Descriptors, argument arrays and settings are all made ready before fork, so the
 * child only applies them. The parent then closes the child's ends, waits for word on the exec,
 * pumps the streams and reaps the child. A separate report pipe brings a failed start back as
 * start_error, apart from the program's own exit code. A pending group kill is shared by the pump
 * and the final wait, so it can fire in either.
 */
#include "support/run_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  // Both ends are close-on-exec, so the started program inherits only the copies that dup2 puts on
  // 0, 1 and 2.
  bool open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    read_end = ends[0];
    write_end = ends[1];
    return true;
  }
};

// The -1 makes a second call on the same variable do nothing, so close_all can run over ends that
// were closed earlier.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Everything the child needs, prepared before fork so that the child only calls what is safe
// between fork and exec.
struct ChildSetup {
  std::string program;
  std::vector<std::string> arg_texts;
  std::vector<std::string> env_texts;
  // argv and envp point into the strings of arg_texts and env_texts, so those must not change once
  // the pointers are taken.
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string working_dir;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  int report_fd = -1;  // receives errno when the child cannot get as far as exec
  std::vector<int> ignored_signals;
};

// errno is saved first because write may change it. _exit leaves out the exit handlers and stdio
// buffers that the child copied from the test process.
[[noreturn]] void fail_in_child(int report_fd) {
  int error = errno;
  (void)!write(report_fd, &error, sizeof error);
  _exit(127);
}

[[noreturn]] void start_child(const ChildSetup& setup) {
  setsid();  // a new session: no controlling terminal
  signal(SIGPIPE, SIG_DFL);  // the parent ignores it; an ignored signal would survive exec
  // Comes after the SIGPIPE reset, so a list that names SIGPIPE still has it ignored when the
  // program starts.
  for (int signal_number : setup.ignored_signals) signal(signal_number, SIG_IGN);
  if (!setup.working_dir.empty() && chdir(setup.working_dir.c_str()) != 0)
    fail_in_child(setup.report_fd);
  // The copies made by dup2 do not carry close-on-exec, which is what lets these three streams
  // survive execve.
  if (dup2(setup.stdin_fd, 0) < 0 || dup2(setup.stdout_fd, 1) < 0 || dup2(setup.stderr_fd, 2) < 0)
    fail_in_child(setup.report_fd);
  execve(setup.program.c_str(), setup.argv.data(), setup.envp.data());
  fail_in_child(setup.report_fd);
}

// The monotonic clock, so that setting the system time moves neither the deadline nor the group
// kill.
long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// When to kill the child's process group, if at all.
struct GroupKill {
  pid_t group = 0;
  long long at_ms = 0;  // 0: never

  // Fires at most once: at_ms goes back to 0 after the kill, which also tells the wait loop in
  // run_program that it may block.
  void when_due() {
    if (at_ms == 0 || now_ms() < at_ms) return;
    kill(-group, SIGKILL);
    at_ms = 0;
  }
  // The earlier of the two times, so poll wakes for the kill as well: with a deadline of 120000
  // and at_ms 500 it gives 500, with at_ms 0 it gives 120000.
  long long wait_limit(long long deadline) const { return at_ms != 0 && at_ms < deadline ? at_ms : deadline; }
};

// Feeds stdin and drains stdout and stderr until all are done or the deadline passes.
bool pump(int& in_fd, const std::string& input, int& out_fd, std::string& out, int& err_fd,
          std::string& err, long long deadline, GroupKill& group_kill) {
  size_t written = 0;
  // With nothing to send, closing the write end at once gives the child end of file instead of a
  // read that waits.
  if (in_fd >= 0 && input.empty()) close_fd(in_fd);
  while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
    group_kill.when_due();
    long long left = deadline - now_ms();
    if (left <= 0) return false;
    // poll passes over entries with a negative descriptor, so streams already closed, or never
    // piped, can stay in the array.
    pollfd fds[3] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    long long wait = group_kill.wait_limit(deadline) - now_ms();
    int ready = poll(fds, 3, static_cast<int>(wait > 0 ? wait : 0));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    // Tests for any event, not just POLLOUT: when the reader has gone poll reports an error, and
    // the write that then fails closes the pipe.
    if (in_fd >= 0 && fds[0].revents) {
      ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) close_fd(in_fd);
    }
    // Both outputs are drained in the same loop, so a child that fills one pipe while the other is
    // quiet does not block for good.
    int* readers[2] = {&out_fd, &err_fd};
    std::string* sinks[2] = {&out, &err};
    for (int i = 0; i < 2; ++i) {
      if (*readers[i] < 0 || !fds[i + 1].revents) continue;
      char chunk[4096];
      ssize_t n = read(*readers[i], chunk, sizeof chunk);
      if (n > 0)
        sinks[i]->append(chunk, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR)
        close_fd(*readers[i]);
    }
  }
  return true;
}

}  // namespace

RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const RunOptions& options) {
  RunResult result;
  ChildSetup setup;
  setup.program = program.string();
  setup.arg_texts.push_back(options.argv0 ? *options.argv0 : setup.program);
  setup.arg_texts.insert(setup.arg_texts.end(), args.begin(), args.end());
  for (const auto& [name, value] : options.environment) setup.env_texts.push_back(name + "=" + value);
  // Pointers are taken only after every string is in place, since a growing vector would move the
  // strings.
  for (auto& text : setup.arg_texts) setup.argv.push_back(text.data());
  setup.argv.push_back(nullptr);
  for (auto& text : setup.env_texts) setup.envp.push_back(text.data());
  setup.envp.push_back(nullptr);
  setup.working_dir = options.working_dir.string();
  setup.ignored_signals = options.ignored_signals;

  Pipe in_pipe, out_pipe, err_pipe, report_pipe;
  int file_in = -1, file_out = -1, file_err = -1;
  // Covers every descriptor of the run; those not opened or already closed are -1 and are passed
  // over.
  auto close_all = [&] {
    for (int* fd : {&in_pipe.read_end, &in_pipe.write_end, &out_pipe.read_end, &out_pipe.write_end,
                    &err_pipe.read_end, &err_pipe.write_end, &report_pipe.read_end,
                    &report_pipe.write_end, &file_in, &file_out, &file_err})
      close_fd(*fd);
  };
  bool ready = report_pipe.open();
  if (options.stderr_file)
    file_err = open(options.stderr_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  else
    ready = ready && err_pipe.open();
  if (options.stdin_text)
    ready = ready && in_pipe.open();
  else
    file_in = open(options.stdin_file ? options.stdin_file->c_str() : "/dev/null",
                   O_RDONLY | O_CLOEXEC);
  if (options.stdout_file)
    file_out = open(options.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  else
    ready = ready && out_pipe.open();
  if (!ready || (!options.stdin_text && file_in < 0) || (options.stdout_file && file_out < 0) ||
      (options.stderr_file && file_err < 0)) {
    result.start_error = std::string("cannot set up the child's streams: ") + strerror(errno);
    close_all();
    return result;
  }
  setup.stdin_fd = options.stdin_text ? in_pipe.read_end : file_in;
  setup.stdout_fd = options.stdout_file ? file_out : out_pipe.write_end;
  setup.stderr_fd = options.stderr_file ? file_err : err_pipe.write_end;
  setup.report_fd = report_pipe.write_end;

  // A child that closes its stdin early must not take the test down with SIGPIPE.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);

  pid_t pid = fork();
  if (pid == 0) start_child(setup);
  if (pid < 0) {
    result.start_error = std::string("fork failed: ") + strerror(errno);
    close_all();
    sigaction(SIGPIPE, &previous, nullptr);
    return result;
  }
  // The parent must drop its copies of the child's ends: while it held the write ends, the reads
  // of the report pipe and the outputs would never see end of file.
  for (int* fd : {&in_pipe.read_end, &out_pipe.write_end, &err_pipe.write_end,
                  &report_pipe.write_end, &file_in, &file_out, &file_err})
    close_fd(*fd);
  GroupKill group_kill{pid, options.kill_group_after_ms ? now_ms() + *options.kill_group_after_ms : 0};

  int child_error = 0;
  // Blocks until the child either writes its errno or gets through execve, which closes the write
  // end and makes read return 0. By then the child has called setsid, so its pid is a valid group
  // for the kills below.
  if (read(report_pipe.read_end, &child_error, sizeof child_error) == sizeof child_error)
    result.start_error = std::string("cannot start ") + setup.program + ": " + strerror(child_error);

  long long deadline = now_ms() + options.timeout_seconds * 1000LL;
  std::string input = options.stdin_text ? *options.stdin_text : "";
  // Ends that were never piped are -1 here, so with files for all three streams pump returns true
  // at once.
  if (!pump(in_pipe.write_end, input, out_pipe.read_end, result.out, err_pipe.read_end, result.err,
            deadline, group_kill)) {
    result.timed_out = true;
    kill(-pid, SIGKILL);  // the child leads its own process group
    kill(pid, SIGKILL);
  }
  int status = 0;
  // Without pipes to drain, the wait for the child is where its group may still be killed.
  for (;;) {
    // Polls only while a group kill is pending. Without one, or once it has fired, waitpid blocks
    // until the child ends.
    pid_t waited = waitpid(pid, &status, group_kill.at_ms != 0 ? WNOHANG : 0);
    if (waited == pid || (waited < 0 && errno != EINTR)) break;
    if (waited == 0) {
      group_kill.when_due();
      usleep(200);
    }
  }
  close_all();
  sigaction(SIGPIPE, &previous, nullptr);
  // Read only after the child was reaped, so that the text holds all that the child itself wrote.
  if (options.stderr_file) {
    std::ifstream err_stream(*options.stderr_file, std::ios::binary);
    std::ostringstream err_text;
    err_text << err_stream.rdbuf();
    result.err = err_text.str();
  }

  // A child ended by a signal keeps exit_code at -1, and one that exited keeps signal at 0.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::map<std::string, std::string> host_tool_environment() {
  return {{"PATH", "/usr/bin:/bin"}, {"JAVA_TOOL_OPTIONS", "-XX:-UsePerfData"}};
}

void adopt_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

void reap_orphans() {
  int status = 0;
  // waitpid fails with ECHILD when no child is left, which ends the loop; an interrupted wait goes
  // round again.
  while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
  }
}

std::string describe(const RunResult& result) {
  std::ostringstream text;
  if (!result.start_error.empty()) text << "not started: " << result.start_error << "\n";
  if (result.timed_out) text << "timed out and killed\n";
  if (result.signal) text << "ended by signal " << result.signal << "\n";
  text << "exit code " << result.exit_code << "\n--- stdout ---\n"
       << result.out << "\n--- stderr ---\n"
       << result.err << "\n---";
  return text.str();
}

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  // A pid that has no entry in /proc gives an empty list, because the error code form of the
  // iterator does not throw.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream list(task.path() / "children");
    for (pid_t child; list >> child;) children.push_back(child);
  }
  return children;
}

}  // namespace testsupport
