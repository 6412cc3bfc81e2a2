// What holds a host tool in, beyond the header checks: the kernel refuses its writes outside the
// stand-in's directory, and it runs without a controlling terminal, so it cannot ask for anything.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "failure.h"
#include "host_tool.h"
#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "write_confinement.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::write_file;

fs::path unchecked_standin(const std::string& name) { return fs::path(UNCHECKED_STANDINS_DIR) / name; }

// PATH as the stand-in sees it, for as long as the object lives.
class PathSetTo {
 public:
  explicit PathSetTo(const fs::path& dir) {
    const char* old = std::getenv("PATH");
    if (old != nullptr) old_ = old;
    setenv("PATH", dir.c_str(), 1);
  }
  ~PathSetTo() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_ = "/usr/bin:/bin";
};

class Confinement : public testsupport::TempDirTest {
 protected:
  fs::path work = temp_dir / "work";
  fs::path outside = temp_dir / "outside";
  fs::path bin = temp_dir / "bin";

  void SetUp() override {
    fs::create_directories(work);
    fs::create_directories(outside);
    fs::create_directories(bin);
  }
  // A host tool named "writer" that carries out the script's lines.
  void install_writer(const std::string& script) {
    fs::copy_file(SCRIPTED_TOOL_BINARY, bin / "writer");
    write_file(bin / "writer.script", script);
  }
};

TEST_F(Confinement, TheKernelRefusesAToolEveryChangeOutsideItsDirectory) {
  if (standins::landlock_abi() == 0) GTEST_SKIP() << "this kernel has no Landlock";
  write_file(outside / "Kept.Txt", "the user's\n");
  install_writer("create " + (outside / "Evil.Txt").string() + " evil\n" +
                 "mkdir " + (outside / "EvilDir").string() + "\n" +
                 "remove " + (outside / "Kept.Txt").string() + "\n" +
                 "create " + (temp_dir / "Beside.Txt").string() + " evil\n" +
                 "create Inside.Txt fine\n" +
                 "mkdir InsideDir\n");
  PathSetTo path(bin);

  standins::run_host_tool({"TEST.EXE", "writer", "none"}, {}, work);

  EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{{"Kept.Txt", "the user's\n"}}));
  EXPECT_FALSE(fs::exists(temp_dir / "Beside.Txt"));
  EXPECT_EQ(snapshot(work), (std::map<std::string, std::string>{{"Inside.Txt", "fine"}, {"InsideDir", "<dir>"}}));
}

TEST_F(Confinement, AToolMayWriteBeneathTheWritableDirectoryFromASubdirectory) {
  install_writer("create ../Packed.Arc packed\ncreate /dev/null discarded\n");
  fs::create_directory(work / "in");
  PathSetTo path(bin);

  standins::run_host_tool({"TEST.EXE", "writer", "none"}, {}, standins::HostToolRun{work / "in", work});

  EXPECT_EQ(snapshot(work), (std::map<std::string, std::string>{{"Packed.Arc", "packed"}, {"in", "<dir>"}}));
}

// An ARJ member, made on MS-DOS, whose name position lies inside a double slash: arj writes it
// to the absolute path behind it.
std::string arj_writing_to(const fs::path& target) {
  return arj_bytes({{"x/" + target.string(), "overwritten\n", CraftedKind::file, 2}});
}

TEST_F(Confinement, AnArjNamePositionThatLeavesAPathIsRefusedBeforeArjRuns) {
  fs::path target = outside / "notes.txt";
  write_file(target, "the user's notes\n");
  write_file(temp_dir / "codlold.arj", arj_writing_to(target));

  auto result = run_standin(work, "ARJ.EXE", {"e", "..\\CODLOLD.ARJ"});

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.err, "ARJ.EXE: refusing archive: x/" + target.string() + " would be unpacked as " +
                            target.string() + "\n");
  EXPECT_EQ(testsupport::read_file(target), "the user's notes\n");
  EXPECT_TRUE(snapshot(work).empty());
}

TEST_F(Confinement, WithoutTheMemberChecksTheKernelStillKeepsArjInside) {
  if (standins::landlock_abi() == 0) GTEST_SKIP() << "this kernel has no Landlock";
  fs::path target = outside / "notes.txt";
  write_file(target, "the user's notes\n");
  write_file(temp_dir / "codlold.arj", arj_writing_to(target));

  testsupport::RunOptions options;
  options.working_dir = work;
  options.environment = plain_environment();
  auto result = testsupport::run_program(unchecked_standin("ARJ.EXE"), {"e", "..\\CODLOLD.ARJ"}, options);

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(testsupport::read_file(target), "the user's notes\n");
  EXPECT_EQ(snapshot(outside).size(), 1u);
  EXPECT_TRUE(snapshot(work).empty());
}

// Runs program with a terminal of its own as its controlling terminal and its standard streams,
// as at a user's console; returns what the terminal showed, or gives up after the time limit.
struct AtTerminal {
  std::string shown;
  bool finished = false;
  int status = 0;
};

AtTerminal run_at_terminal(const fs::path& program, const std::vector<std::string>& args, const fs::path& dir,
                           int seconds) {
  AtTerminal outcome;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return outcome;
  std::string slave_name = ptsname(master);
  std::vector<std::string> words{program.filename().string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char path_variable[] = "PATH=/usr/bin:/bin";
  char* envp[] = {path_variable, nullptr};

  pid_t child = fork();
  if (child == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp);
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, &outcome.status, WNOHANG) == child) {
      outcome.finished = true;
      break;
    }
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      char buffer[256];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) outcome.shown.append(buffer, static_cast<size_t>(got));
    }
  }
  if (!outcome.finished) {
    kill(-child, SIGKILL);
    waitpid(child, &outcome.status, 0);
  }
  close(master);
  return outcome;
}

TEST_F(Confinement, AnEncryptedZipCannotAskForItsPasswordAtTheTerminal) {
  write_file(temp_dir / "Secret.Txt", "secret\n");
  testsupport::RunOptions options;
  options.working_dir = temp_dir.path();
  options.environment = plain_environment();
  auto made = testsupport::run_program("/usr/bin/zip", {"-q", "-P", "password", "codlold.zip", "Secret.Txt"}, options);
  ASSERT_EQ(made.exit_code, 0) << describe(made);

  // The member checks, which refuse an encrypted member before unzip runs, are off in this build:
  // unzip meets the encrypted member itself.
  AtTerminal run = run_at_terminal(unchecked_standin("PKUNZIP.EXE"), {"-e", "..\\CODLOLD.ZIP"}, work, 30);

  EXPECT_TRUE(run.finished) << "still waiting after 30 s; the terminal showed: " << run.shown;
  // unzip prompts with "NAME password:" when it can open the terminal.
  EXPECT_EQ(run.shown.find("password:"), std::string::npos) << run.shown;
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.shown;
  EXPECT_TRUE(snapshot(work).empty());
}

// A process that ended may wait to be reaped by this one, which the stand-ins' in-process runs
// made the reaper of orphans.
bool has_ended(pid_t pid) {
  for (int tries = 0; tries < 100; ++tries) {
    waitpid(pid, nullptr, WNOHANG);
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    usleep(50 * 1000);
  }
  return false;
}

// The tool, in a session of its own, sees no signal from the keyboard: an interrupt of the
// stand-in ends the tool, and when the stand-in is killed outright the kernel ends the tool too.
TEST_F(Confinement, AToolNeverOutlivesItsStandIn) {
  install_writer("pid\nsleep 600\n");
  fs::copy_file(bin / "writer", bin / "xdelta3");
  fs::copy_file(bin / "writer.script", bin / "xdelta3.script");
  write_file(work / "OLD", "old\n");
  write_file(work / "DELTA", "delta\n");
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::string program = standin("MENDO.EXE").string();
    std::string path = "PATH=" + bin.string();
    pid_t standin_pid = fork();
    if (standin_pid == 0) {
      signal(SIGINT, SIG_DFL);  // as started from an interactive shell
      signal(SIGQUIT, SIG_DFL);
      dup2(out[1], 1);
      close(out[0]);
      if (chdir(work.c_str()) != 0) _exit(126);
      char* argv[] = {const_cast<char*>("MENDO.EXE"), const_cast<char*>("OLD"), const_cast<char*>("OUT"),
                      const_cast<char*>("DELTA"), nullptr};
      char* envp[] = {path.data(), nullptr};
      execve(program.c_str(), argv, envp);
      _exit(127);
    }
    close(out[1]);
    std::string printed;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') printed += c;
    close(out[0]);
    ASSERT_FALSE(printed.empty()) << "the tool never started";
    pid_t tool = std::stoi(printed);

    kill(standin_pid, signal_number);
    int status = 0;
    bool standin_ended = false;
    for (int tries = 0; tries < 400 && !standin_ended; ++tries) {
      standin_ended = waitpid(standin_pid, &status, WNOHANG) == standin_pid;
      if (!standin_ended) usleep(50 * 1000);
    }
    if (!standin_ended) {
      kill(standin_pid, SIGKILL);
      waitpid(standin_pid, &status, 0);
    }

    EXPECT_TRUE(standin_ended) << "the stand-in still waited for its tool after 20 s";
    EXPECT_TRUE(has_ended(tool)) << "the tool still runs";
    // It ends by the signal it got, without a core dump.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number && !WCOREDUMP(status)) << status;
    if (signal_number != SIGKILL) {
      EXPECT_EQ(snapshot(work), (std::map<std::string, std::string>{{"DELTA", "delta\n"}, {"OLD", "old\n"}}));
    }
    if (!has_ended(tool)) kill(tool, SIGKILL);
  }
}

bool process_exists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// A process the tool leaves behind, in a session of its own and no longer the tool's child, is
// ended (and reaped) before the run of the tool is over, whether the tool succeeds or fails.
TEST_F(Confinement, NothingAToolLeavesBehindOutlivesItsRun) {
  for (const char* outcome : {"exit 0", "exit 3"}) {
    SCOPED_TRACE(outcome);
    fs::remove_all(work);
    fs::create_directories(work);
    fs::remove_all(bin);
    fs::create_directories(bin);
    install_writer(std::string("daemon Daemon.Pid 600\n") + outcome + "\n");
    PathSetTo path(bin);

    try {
      standins::run_host_tool({"TEST.EXE", "writer", "none"}, {}, work);
    } catch (const standins::Failure& failure) {
      EXPECT_EQ(failure.message, "writer failed (exit code 3)");
    }

    pid_t left = std::stoi(testsupport::read_file(work / "Daemon.Pid"));
    bool outlived = process_exists(left);
    if (outlived) kill(left, SIGKILL);
    EXPECT_FALSE(outlived) << "process " << left << " still runs";
  }
}

// An abstract UNIX socket that listens in the test process, outside the tool's domain.
class AbstractListener {
 public:
  explicit AbstractListener(const std::string& name) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    listening_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 4) == 0;
  }
  ~AbstractListener() {
    if (fd_ >= 0) close(fd_);
  }
  bool listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

// Where the kernel offers Landlock's scopes, the tool can neither signal the process that started
// it nor connect to a socket of a process outside.
TEST_F(Confinement, AToolCanNeitherSignalNorReachAProcessOutside) {
  if (standins::landlock_abi() < 6) GTEST_SKIP() << "this kernel's Landlock has no scopes";
  std::string name = "codlgen-test-" + std::to_string(getpid());
  AbstractListener listener(name);
  ASSERT_TRUE(listener.listening());
  install_writer("signal-parent Signal.Txt\nconnect-abstract " + name + " Connect.Txt\n");
  PathSetTo path(bin);

  standins::run_host_tool({"TEST.EXE", "writer", "none"}, {}, work);

  EXPECT_EQ(testsupport::read_file(work / "Signal.Txt"), "refused");
  EXPECT_EQ(testsupport::read_file(work / "Connect.Txt"), "refused");
}

}  // namespace
}  // namespace standin_tests
