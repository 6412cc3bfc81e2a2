// What holds a host tool in, beyond the header checks: the kernel refuses its writes outside the
// stand-in's directory, and it runs without a controlling terminal, so it cannot ask for anything.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "descendants.h"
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
  void install_writer(const std::string& script) { install_scripted_tool(bin, "writer", script); }
};

// Who runs the stand-in: the test's own user, and, when that is root, also the unprivileged user
// nobody, whom the kernel confines only once the process has given up gaining privileges.
enum class RunAs { test_user, nobody };

constexpr uid_t NOBODY = 65534;

// Gives everything under dir (dir too) to the user.
void give_to(const fs::path& dir, uid_t user) {
  ASSERT_EQ(lchown(dir.c_str(), user, user), 0) << dir;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

// TOOLRUN.EXE (tool_runner.cc) running the scripted tool in a private directory, the one place it
// may change anything, as the archivers' stand-ins run theirs; both copied where every user may
// read them (a build directory may be private to its owner).
class ConfinedTool : public ::testing::TestWithParam<RunAs> {
 protected:
  testsupport::TempDir temp;
  fs::path programs = temp / "programs";
  fs::path bin = programs / "bin";

  uid_t runner() const { return GetParam() == RunAs::nobody ? NOBODY : geteuid(); }

  void SetUp() override {
    if (standins::landlock_abi() == 0) GTEST_SKIP() << "this kernel has no Landlock";
    if (GetParam() == RunAs::nobody && geteuid() != 0)
      GTEST_SKIP() << "the tests run as an unprivileged user already";
    fs::create_directories(bin);
    fs::copy_file(TOOL_RUNNER_BINARY, programs / "TOOLRUN.EXE");
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    if (GetParam() == RunAs::nobody) {
      auto probe = run({});
      if (probe.exit_code != 2)
        GTEST_SKIP() << "the user nobody cannot run programs in " << temp.path()
                     << " (set TMPDIR to a directory that every user can reach):\n" << describe(probe);
    }
  }

  // TOOLRUN.EXE tool OUT in dir, or without words.
  testsupport::RunResult run(std::optional<fs::path> dir, std::vector<std::string> words = {"tool", "OUT"}) {
    testsupport::RunOptions options;
    if (dir) options.working_dir = *dir;
    options.environment = {{"PATH", bin.string()}};
    if (!dir) words.clear();
    if (GetParam() == RunAs::test_user) return testsupport::run_program(programs / "TOOLRUN.EXE", words, options);
    words.insert(words.begin(), (programs / "TOOLRUN.EXE").string());
    return testsupport::run_program(AS_NOBODY_BINARY, words, options);
  }

  // A directory for the stand-in, work, with two files in it, and one outside it holding
  // File.Txt and an empty Dir; both belong to the user who runs the stand-in, so that only the
  // confinement can refuse a change there.
  struct Place {
    fs::path root, work, outside;
  };
  Place fresh_place(const std::string& name) {
    Place place{temp / name, temp / name / "work", temp / name / "outside"};
    write_file(place.work / "OLD", "old\n");
    write_file(place.work / "DELTA", "delta\n");
    write_file(place.outside / "File.Txt", "text");
    fs::create_directories(place.outside / "Dir");
    give_to(place.work, runner());
    give_to(place.outside, runner());
    return place;
  }

  testsupport::RunResult run_tool(const Place& place, const std::string& script) {
    install_scripted_tool(bin, "tool", script);
    return run(place.work);
  }
};

struct Change {
  const char* label;
  std::string outside;  // {OUT} stands for the directory outside
  std::string inside;   // the same change beneath the tool's own directory
  bool makes_a_device = false;
};

// One for every right the confinement takes away; the tool's directory holds File.Txt and an
// empty Dir as the one outside does.
const std::vector<Change> changes{
    {"create a file", "create {OUT}/New.Txt new", "create New.Txt new"},
    {"create a file in the stand-in's directory", "create ../Beside.Txt new", "create Dir/New.Txt new"},
    {"write into a file", "append {OUT}/File.Txt more", "append File.Txt more"},
    {"truncate a file by its name", "truncate {OUT}/File.Txt", "truncate File.Txt"},
    {"make a directory", "mkdir {OUT}/NewDir", "mkdir NewDir"},
    {"remove a file", "remove {OUT}/File.Txt", "remove File.Txt"},
    {"remove a directory", "rmdir {OUT}/Dir", "rmdir Dir"},
    {"make a symbolic link", "symlink File.Txt {OUT}/Link", "symlink File.Txt Link"},
    {"make a hard link out", "link File.Txt {OUT}/Linked.Txt", "link File.Txt Dir/Linked.Txt"},
    {"make a hard link in", "link {OUT}/File.Txt Linked.Txt", "link File.Txt Linked.Txt"},
    {"rename out", "rename File.Txt {OUT}/Moved.Txt", "rename File.Txt Dir/Moved.Txt"},
    {"rename in", "rename {OUT}/File.Txt Moved.Txt", "rename File.Txt Moved.Txt"},
    {"make a FIFO", "fifo {OUT}/Fifo", "fifo Fifo"},
    {"bind a socket", "socket {OUT}/Socket", "socket Socket"},
    {"make a character device", "chardev {OUT}/Null", "chardev Null", true},
    {"make a block device", "blockdev {OUT}/Loop", "blockdev Loop", true},
};

std::string with_outside(std::string line, const fs::path& outside) {
  size_t at = line.find("{OUT}");
  if (at != std::string::npos) line.replace(at, 5, outside.string());
  return line;
}

TEST_P(ConfinedTool, EveryChangeOutsideItsDirectoryIsRefusedAndMadeInside) {
  int row = 0;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.label);
    // Only a privileged process makes device nodes, inside or out.
    if (change.makes_a_device && runner() != 0) continue;
    Place place = fresh_place("c" + std::to_string(row++));
    const std::string outside = with_outside(change.outside, place.outside);
    auto before = snapshot(place.root);

    // The tool reports into the file that TOOLRUN.EXE delivers as OUT.
    auto result = run_tool(place, "print-to out\nreport\ncreate File.Txt text\nmkdir Dir\n" + outside + "\n" +
                                      change.inside + "\n");

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    std::string report = testsupport::read_file(place.work / "OUT");
    std::istringstream said(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(said, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << report;
    EXPECT_EQ(lines[0], "create File.Txt text: ok");
    EXPECT_EQ(lines[1], "mkdir Dir: ok");
    EXPECT_EQ(lines[2].rfind(outside + ": refused (", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], change.inside + ": ok");
    before["work/OUT"] = report;
    EXPECT_EQ(snapshot(place.root), before);
  }
}

// An unprivileged process may confine itself only once it can gain no privileges (through a
// set-user-ID program, say), and that holds for every program the tool starts.
TEST_P(ConfinedTool, TheToolCanGainNoPrivileges) {
  std::ifstream own_status("/proc/self/status");
  for (std::string line; std::getline(own_status, line);)
    if (line == "NoNewPrivs:\t1") GTEST_SKIP() << "the tests run without new privileges already";
  Place place = fresh_place("privileges");

  auto result = run_tool(place, "print-to out\nstatus NoNewPrivs\n");

  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(testsupport::read_file(place.work / "OUT"), "NoNewPrivs:\t1\n");
}

INSTANTIATE_TEST_SUITE_P(Users, ConfinedTool, ::testing::Values(RunAs::test_user, RunAs::nobody),
                         [](const auto& info) { return info.param == RunAs::nobody ? "Nobody" : "TestUser"; });

TEST_F(Confinement, AToolMayWriteBeneathTheWritableDirectoryFromASubdirectory) {
  // Opening the null device for writing, and truncating it on the way, is allowed as well.
  install_writer("print-to ../Said.Txt\nreport\ncreate ../Packed.Arc packed\ncreate /dev/null discarded\n");
  fs::create_directory(work / "in");
  PathSetTo path(bin);

  standins::run_host_tool({"TEST.EXE", "writer", "none"}, {}, standins::HostToolRun{work / "in", work});

  EXPECT_EQ(snapshot(work), (std::map<std::string, std::string>{
                                {"Packed.Arc", "packed"},
                                {"Said.Txt", "create ../Packed.Arc packed: ok\ncreate /dev/null discarded: ok\n"},
                                {"in", "<dir>"}}));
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
  install_writer("sleep 600\n");
  fs::copy_file(bin / "writer", bin / "xdelta3");
  fs::copy_file(bin / "writer.script", bin / "xdelta3.script");
  write_file(work / "OLD", "old\n");
  write_file(work / "DELTA", "delta\n");
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    std::string program = standin("MENDO.EXE").string();
    std::string path = "PATH=" + bin.string();
    pid_t standin_pid = fork();
    if (standin_pid == 0) {
      signal(SIGINT, SIG_DFL);  // as started from an interactive shell
      signal(SIGQUIT, SIG_DFL);
      if (chdir(work.c_str()) != 0) _exit(126);
      char* argv[] = {const_cast<char*>("MENDO.EXE"), const_cast<char*>("OLD"), const_cast<char*>("OUT"),
                      const_cast<char*>("DELTA"), nullptr};
      char* envp[] = {path.data(), nullptr};
      execve(program.c_str(), argv, envp);
      _exit(127);
    }
    pid_t tool = tool_of(standin_pid, bin / "xdelta3");
    ASSERT_NE(tool, 0) << "the tool never started";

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

// Where the stand-in cannot find a process that its tool left (here /proc is gone, in a mount
// namespace of the test's own), it does not go on as if it had ended: the end of the descendants
// fails, after its few seconds of trying.
TEST(Descendants, AProcessThatCannotBeFoundFailsTheirEnd) {
  pid_t test = fork();
  if (test == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        umount2("/proc", MNT_DETACH) != 0)
      _exit(77);
    if (!standins::become_reaper()) _exit(2);
    pid_t left = fork();
    if (left == 0) {
      sleep(60);
      _exit(0);
    }
    bool ended = standins::end_every_descendant();
    kill(left, SIGKILL);
    waitpid(left, nullptr, 0);
    _exit(ended ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(test, &status, 0), test);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of the test's own here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the end of the descendants reported success";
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
