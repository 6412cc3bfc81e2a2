// How a stand-in starts its host tool and waits for it, seen from the tool: the environment it
// gets, where it is looked for, and what becomes of an interrupt that reaches the stand-in while
// the tool runs, or just before the stand-in knows the tool's process id. MENDO.EXE runs the
// scripted tool (scripted_tool.cc) as its xdelta3.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::write_file;

// A delta file as far as MENDO.EXE looks at it itself: the first bytes of every VCDIFF file.
const std::string DELTA = std::string("\xD6\xC3\xC4\0", 4) + "delta\n";

class ToolLaunch : public testsupport::TempDirTest {
 protected:
  fs::path work = temp_dir / "work";
  fs::path bin = temp_dir / "bin";

  void SetUp() override { fresh_work(); }
  void fresh_work() {
    fs::remove_all(work);
    write_file(work / "OLD", "old\n");
    write_file(work / "DELTA", DELTA);
  }
  std::map<std::string, std::string> work_as_it_was() const { return {{"DELTA", DELTA}, {"OLD", "old\n"}}; }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Exactly PATH=/usr/bin:/bin and those of the locale and time-zone variables that were set, with
// their values (an empty one too); nothing else of the stand-in's environment.
TEST_F(ToolLaunch, TheToolGetsAFixedPathAndOnlyTheLocaleAndTheTimeZone) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> given;  // besides PATH
    std::vector<std::string> seen;             // sorted
  };
  const std::vector<Case> cases{
      {"all four among others",
       {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}, {"TZ", "Europe/Berlin"},
        {"HOME", "/root"}, {"SHELL", "/bin/sh"}, {"TMPDIR", "/tmp"}, {"LC_MESSAGES", "fr_FR.UTF-8"},
        {"LANGUAGE", "fr"}, {"XDELTA", "-c"}, {"LD_LIBRARY_PATH", "/nowhere"}, {"IFS", " "}},
       {"LANG=de_DE.UTF-8", "LC_ALL=C", "LC_CTYPE=C.UTF-8", "PATH=/usr/bin:/bin", "TZ=Europe/Berlin"}},
      {"none of them", {{"HOME", "/root"}}, {"PATH=/usr/bin:/bin"}},
      {"two, one of them empty", {{"LC_CTYPE", "C.UTF-8"}, {"TZ", ""}}, {"LC_CTYPE=C.UTF-8", "PATH=/usr/bin:/bin", "TZ="}},
  };
  // xdelta3's standard output is MENDO.EXE's result: what the tool prints becomes OUT.
  install_scripted_tool(bin, "xdelta3", "env\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(work / "OUT");
    auto environment = c.given;
    environment["PATH"] = bin.string();

    auto result = run_standin(work, "MENDO.EXE", {"OLD", "OUT", "DELTA"}, environment);

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    EXPECT_EQ(result.out, "");
    std::vector<std::string> seen;
    for (const std::string& line : lines_of(testsupport::read_file(work / "OUT")))
      if (line.rfind("env ", 0) == 0) seen.push_back(line.substr(4));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, c.seen);
  }
}

// Empty and relative PATH elements would name the directory being unpacked into (the stand-in's
// working directory): the tool there, or beneath it, never runs.
TEST_F(ToolLaunch, AHostToolIsLookedForInAbsolutePathElementsOnly) {
  install_scripted_tool(bin, "xdelta3", "say the tool along PATH\n");
  install_scripted_tool(work, "xdelta3", "say the tool in the working directory\n");
  install_scripted_tool(work / "rel", "xdelta3", "say the tool beneath it\n");
  const std::string b = bin.string();
  struct Case {
    std::string path;
    bool found;
  };
  const std::vector<Case> cases{
      {":" + b, true},     {".:" + b, true}, {"rel:" + b, true}, {"::rel:./rel:.:" + b + ":", true},
      {"rel:.::", false},  {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("PATH=" + c.path);
    fs::remove(work / "OUT");

    auto result = run_standin(work, "MENDO.EXE", {"OLD", "OUT", "DELTA"}, {{"PATH", c.path}});

    if (c.found) {
      EXPECT_EQ(result.exit_code, 0) << describe(result);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(testsupport::read_file(work / "OUT"), "the tool along PATH\n");
    } else {
      EXPECT_EQ(result.exit_code, 1) << describe(result);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "MENDO.EXE: xdelta3 not found along PATH (Debian package xdelta3)\n");
      EXPECT_FALSE(fs::exists(work / "OUT"));
    }
  }
}

// A stand-in started by the test itself: descriptor 9 a pipe that the test reads while it runs
// (the tool prints there with print-to-descriptor 9: what it prints on its standard output stays
// with the stand-in), its error stream in a file; traced, when asked, from its first instruction
// on.
class StartedStandIn {
 public:
  StartedStandIn(const fs::path& dir, const fs::path& bin, const fs::path& err_file, bool traced) {
    int out[2], go[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(go, O_CLOEXEC) != 0) return;
    std::string program = standin("MENDO.EXE").string();
    std::string path = "PATH=" + bin.string();
    pid_ = fork();
    if (pid_ == 0) {
      char ready;
      if (read(go[0], &ready, 1) != 1) _exit(125);
      setsid();
      // No core file of a program that SIGQUIT ends (the stand-in, or the tool it hands it to).
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      signal(SIGPIPE, SIG_DFL);
      for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
      int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (err < 0 || dup2(out[1], 9) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(126);
      char* argv[] = {const_cast<char*>("MENDO.EXE"), const_cast<char*>("OLD"), const_cast<char*>("OUT"),
                      const_cast<char*>("DELTA"), nullptr};
      char* envp[] = {path.data(), nullptr};
      execve(program.c_str(), argv, envp);
      _exit(127);
    }
    close(out[1]);
    close(go[0]);
    out_ = out[0];
    // Seized before it runs: the stand-in does not stop for it, and its children are not traced.
    if (traced && ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACEVFORKDONE | PTRACE_O_TRACEFORK | PTRACE_O_EXITKILL) != 0)
      seize_error_ = std::strerror(errno);
    ssize_t sent = write(go[1], "g", 1);
    (void)sent;
    close(go[1]);
  }
  ~StartedStandIn() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, __WALL);
    }
    if (out_ >= 0) close(out_);
  }
  StartedStandIn(const StartedStandIn&) = delete;
  StartedStandIn& operator=(const StartedStandIn&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& seize_error() const { return seize_error_; }

  // The next line the tool printed, without its line feed; "" at the end or after 20 s.
  std::string next_line() {
    std::string line;
    char c;
    while (readable(20000) && read(out_, &c, 1) == 1 && c != '\n') line += c;
    said_ += line + "\n";
    return line;
  }

  // Everything the tool printed, once the stand-in has ended (at most 20 s from now).
  std::string all_said() {
    char buffer[256];
    ssize_t got;
    while (readable(20000) && (got = read(out_, buffer, sizeof buffer)) > 0) said_.append(buffer, static_cast<size_t>(got));
    return said_;
  }

  // Whether the stand-in is asleep in a system call (its wait for the tool, once the tool runs);
  // asked for at most 10 s.
  bool asleep() const {
    for (int tries = 0; tries < 1000; ++tries) {
      std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      size_t name_end = text.rfind(')');
      if (name_end != std::string::npos && text.compare(name_end + 1, 3, " S ") == 0) return true;
      usleep(10 * 1000);
    }
    return false;
  }

  // Runs the traced stand-in on to the moment its tool exists but before the start returned
  // the tool's process id to it (the end of its vfork, or the return of a fork), sends it the
  // signal there and lets it go on untraced. False when it ended without coming there.
  bool signal_at_tool_start(int signal_number) {
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, __WALL) != pid_ || !WIFSTOPPED(status)) {
        ended_ = true;
        status_ = status;
        return false;
      }
      int event = status >> 16;
      if (event == PTRACE_EVENT_VFORK_DONE || event == PTRACE_EVENT_FORK) {
        unsigned long tool = 0;
        ptrace(PTRACE_GETEVENTMSG, pid_, nullptr, &tool);
        kill(pid_, signal_number);
        if (event == PTRACE_EVENT_FORK) {
          // A forked child is traced from its start: it is let go at its first stop.
          waitpid(static_cast<pid_t>(tool), nullptr, __WALL);
          ptrace(PTRACE_DETACH, static_cast<pid_t>(tool), nullptr, nullptr);
        }
        ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
        return true;
      }
      // Any other stop: a signal on its way to the stand-in goes on to it.
      int passed_on = event == 0 ? WSTOPSIG(status) : 0;
      ptrace(PTRACE_CONT, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(passed_on)));
    }
  }

  // The stand-in's status once it ended, waited for at most 20 s; false when it had not ended.
  bool wait_for_end(int& status) {
    for (int tries = 0; tries < 400 && !ended_; ++tries) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_)
        ended_ = true;
      else
        usleep(50 * 1000);
    }
    status = status_;
    return ended_;
  }

 private:
  bool readable(int milliseconds) const {
    pollfd ready{out_, POLLIN, 0};
    return poll(&ready, 1, milliseconds) > 0;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string said_;
  std::string seize_error_;
};

bool exited_zero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("ended by ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

const int interrupts[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

bool has_gone(pid_t pid) {
  for (int tries = 0; tries < 200; ++tries) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    usleep(50 * 1000);
  }
  return false;
}

// Each interrupt that reaches the stand-in while it waits for its tool ends the tool, even one
// that catches every interrupt and would go on, and then the stand-in, by the same signal, with
// nothing of the run left behind.
TEST_F(ToolLaunch, EachInterruptEndsEvenAToolThatCatchesIt) {
  install_scripted_tool(bin, "xdelta3",
                        "print-to-descriptor 9\ncatch\npid\npause 30\nsleep 0.3\nsay finished\ncreate out done\n");
  for (int signal_number : interrupts) {
    SCOPED_TRACE(strsignal(signal_number));
    fresh_work();
    const fs::path err_file = temp_dir / "err.txt";
    StartedStandIn standin(work, bin, err_file, false);
    const std::string tool_pid = standin.next_line();
    ASSERT_FALSE(tool_pid.empty()) << "the tool never started";
    ASSERT_TRUE(standin.asleep()) << "the stand-in never waited for its tool";

    kill(standin.pid(), signal_number);
    int status = 0;
    bool ended = standin.wait_for_end(status);

    EXPECT_TRUE(ended) << "the stand-in still runs 20 s later";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << describe_status(status);
    EXPECT_TRUE(has_gone(std::stoi(tool_pid))) << "the tool still runs";
    EXPECT_EQ(standin.all_said().find("finished"), std::string::npos) << standin.all_said();
    EXPECT_EQ(snapshot(work), work_as_it_was());
  }
}

// An interrupt that comes as the tool starts, before the stand-in has its process id, is not
// lost: it ends the tool all the same. The moment is reached by tracing the stand-in and stopping
// it where its start of the tool returns.
TEST_F(ToolLaunch, AnInterruptAsTheToolStartsEndsTheTool) {
  install_scripted_tool(bin, "xdelta3", "print-to-descriptor 9\nsleep 3\nsay finished\ncreate out done\n");
  for (int signal_number : interrupts) {
    SCOPED_TRACE(strsignal(signal_number));
    fresh_work();
    const fs::path err_file = temp_dir / "err.txt";
    StartedStandIn standin(work, bin, err_file, true);
    if (!standin.seize_error().empty()) GTEST_SKIP() << "this test may not trace a process: " << standin.seize_error();

    ASSERT_TRUE(standin.signal_at_tool_start(signal_number))
        << "the stand-in ended without starting a tool: " << testsupport::read_file(err_file);
    int status = 0;
    bool ended = standin.wait_for_end(status);

    EXPECT_TRUE(ended) << "the stand-in still runs 20 s later";
    EXPECT_EQ(standin.all_said(), "") << "the tool ran to its end";
    EXPECT_FALSE(exited_zero(status)) << describe_status(status);
    EXPECT_EQ(snapshot(work), work_as_it_was());
  }
}

}  // namespace
}  // namespace standin_tests
