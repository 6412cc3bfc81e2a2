// A run owns its processes, its files and its inputs: nothing a host tool starts outlives it, a
// name the run opens never holds it, a standard descriptor closed at start changes nothing, and
// nothing codlgen starts outlives codlgen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "crafted_archives.h"
#include "standins/archive_bytes.h"
#include "support/update_package.h"

namespace hardening {

using namespace update_package;
namespace {

using standin_tests::CraftedMember;
using testsupport::children_of;
using testsupport::describe;

// A package without deltas (the stand-in applier wants real ones): alpha.txt kept, taken from the
// old archive into the new one, and delta.txt added.
Package kept_and_added() {
  Package package = package_with_two_deltas();
  package.ndx_lines = {"* codlings.ndx", "  alpha.txt    kept", "+ delta.txt    added"};
  package.new_members = {{"delta.txt", "delta, added\n"}};
  package.start_files = {{"delta.txt", "delta, added\n"}};
  return package;
}

std::string old_archive_of(const Package& package, const ArchiveKind& kind) {
  std::vector<CraftedMember> members;
  for (const Member& member : package.old_members) members.push_back({member.name, member.content});
  return kind.craft(members);
}

bool eventually(const std::function<bool()>& holds, int seconds = 30) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// codlgen started in the background in the starting directory, with the run's environment, its
// standard output into out_fd (the console file when -1) and its error stream into a file.
class BackgroundRun {
 public:
  BackgroundRun(UpdatePackageTest& test, const std::vector<std::string>& args, const fs::path& err_file,
                int out_fd = -1)
      : err_file_(err_file) {
    std::vector<std::string> words{testsupport::codlgen_test_settings_binary().string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> entries;
    for (const auto& [name, value] : test.environment()) entries.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string dir = test.start().string(), console = test.console().string(), err = err_file.string();
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    int out = out_fd >= 0 ? out_fd : open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null_input = open("/dev/null", O_RDONLY);
    if (out < 0 || err_fd < 0 || null_input < 0 || dup2(null_input, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    // As from an interactive shell, whatever this test was started with.
    for (int signal_number : {SIGPIPE, SIGINT, SIGHUP, SIGQUIT, SIGTERM}) signal(signal_number, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ~BackgroundRun() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for the end, at most the given time; false (and the run killed) when it still ran.
  bool ended_within(int seconds) {
    ended_ = eventually([&] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, seconds);
    return ended_;
  }
  int status() const { return status_; }
  std::string err() const { return testsupport::read_file(err_file_); }

 private:
  fs::path err_file_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

bool ended_by(int status, int signal_number) { return WIFSIGNALED(status) && WTERMSIG(status) == signal_number; }

// The processes that leave their parent come to the test while it lives, so that it can see
// how each of them ended.
class OrphansComeHere {
 public:
  OrphansComeHere() { prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }
  ~OrphansComeHere() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
  }
  OrphansComeHere(const OrphansComeHere&) = delete;
  OrphansComeHere& operator=(const OrphansComeHere&) = delete;
};

class OwnedRun : public UpdatePackageTest {
 protected:
  void install(const fs::path& program, const fs::path& dir, const std::string& name) {
    fs::create_directories(dir);
    fs::remove(dir / name);
    fs::copy_file(program, dir / name);
    testsupport::make_executable(dir / name);
  }

  // What the new archive holds under name, as unzip reads it.
  std::string packed(const std::string& name) {
    testsupport::RunOptions options;
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    testsupport::RunResult result =
        testsupport::run_program("/usr/bin/unzip", {"-p", (start() / "CODL2.ZIP").string(), name}, options);
    EXPECT_EQ(result.exit_code, 0) << describe(result);
    return result.out;
  }
};

// A tool that keeps the members it unpacked open in a process of its own, in a session of its
// own, and rewrites them once codlgen has checked them: without the stand-in ending that process,
// the new archive held the rewritten bytes and the run exited 0.
TEST_F(OwnedRun, NothingAnUnpackToolLeavesBehindChangesAMemberAfterItsCheck) {
  for (const ArchiveKind& unpack : archive_kinds()) {
    SCOPED_TRACE(unpack.type);
    fresh_root("case");
    use_standins(CODLGEN_STANDINS_DIR);
    fs::path tools = root() / "tools";
    install(MEDDLING_TOOL_BINARY, tools, unpack.host_tool);
    set_env("PATH", tools.string() + ":" + bin().string() + ":/usr/bin:/bin");
    Package package = kept_and_added();
    std::string archive = old_archive_of(package, unpack);
    write_package(package, unpack.type, &archive);

    testsupport::RunResult result = run({unpack.type, "zip", old_dir().string()});

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    EXPECT_EQ(packed("alpha.txt"), "alpha, kept\n");
    EXPECT_EQ(packed("delta.txt"), "delta, added\n");
  }
}

// With standard input closed, the descriptor that a stand-in took for its confinement was the one
// its tool's /dev/null input replaced; now every program gives a closed standard descriptor the
// null device first, and codlgen's children start with all three open.
TEST_F(OwnedRun, StartedWithoutStandardInputTheRunCompletes) {
  use_standins(CODLGEN_STANDINS_DIR);
  Package package = kept_and_added();
  std::string archive = old_archive_of(package, archive_kind("ZIP"));
  write_package(package, "ZIP", &archive);

  testsupport::RunResult result = run(
      {"0", testsupport::codlgen_test_settings_binary().string(), "zip", "zip", old_dir().string()},
      WITHOUT_STREAMS_BINARY);

  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(packed("alpha.txt"), "alpha, kept\n");
}

TEST_F(OwnedRun, ChildrenStartWithEveryStandardDescriptorOpen) {
  for (const char* closed : {"0", "1", "2", "012"}) {
    SCOPED_TRACE(std::string("closed ") + closed);
    fresh_root("case");
    write_package(package_with_two_deltas());
    const fs::path record = root() / "descriptors.txt";
    for (const char* name : {"LHA.EXE", "PKZIP.EXE"}) install(SIGNALLING_TOOL_BINARY, bin(), name);
    install(SIGNALLING_TOOL_BINARY, start(), "MENDO.EXE");
    set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
    set_env("RECORD_DESCRIPTORS", record.string());

    testsupport::RunResult result = run(
        {closed, testsupport::codlgen_test_settings_binary().string(), "lzh", "zip", old_dir().string()},
        WITHOUT_STREAMS_BINARY);

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    // The unpacker, two appliers and the packer.
    EXPECT_EQ(lines_of(testsupport::read_file(record)), std::vector<std::string>(4, "0 1 2 open"));
  }
}


// A FIFO under a name the run opens held it in open for ever, where no interrupt could reach it.
// Now it is no file to the run: the stage's own message, at once.
TEST_F(OwnedRun, AFifoUnderANameTheRunOpensIsRefusedAtOnce) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"codlings.ndx", "Error: Can't open file codlings.ndx"},
      {"delta.txt", "Error: Can't open file delta.txt"},
      {"codlgen.rsp", "Error: Can't open file codlgen.rsp"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    fresh_root("case");
    use_standins(CODLGEN_STANDINS_DIR);
    Package package = kept_and_added();
    std::string archive = old_archive_of(package, archive_kind("ZIP"));
    write_package(package, "ZIP", &archive);
    fs::remove(start() / name);
    ASSERT_EQ(mkfifo((start() / name).c_str(), 0600), 0);
    Snapshot before = snapshot(root());

    testsupport::RunResult result = run({"zip", "zip", old_dir().string()});

    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(error_lines(result), std::vector<std::string>{message}) << describe(result);
    EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
  }
}

// An interrupt of codlgen alone (from another process, not the terminal's Ctrl-C, which reaches
// the child as well) while it waits for a child: the child gets the same signal (SIGQUIT as
// SIGTERM, which leaves no core dump), so that a stand-in can clean up, and one that ignores it
// is killed after a grace period. Before, codlgen waited as long as the child ran.
TEST_F(OwnedRun, AnInterruptEndsTheWaitForAChild) {
  struct Case {
    int sent;
    bool ignoring;
    int handed_on;  // 0: none that the child saw
  };
  const std::vector<Case> cases{
      {SIGTERM, false, SIGTERM}, {SIGINT, false, SIGINT}, {SIGHUP, false, SIGHUP},
      {SIGQUIT, false, SIGTERM}, {SIGTERM, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sent)) + (c.ignoring ? ", a child that ignores it" : ", a plain child"));
    fresh_root("case");
    write_package(package_with_two_deltas());
    install(SIGNALLING_TOOL_BINARY, bin(), "LHA.EXE");
    set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
    set_env("WAIT_FOR_FILE", (root() / "never").string());
    const fs::path record = root() / "interrupt.txt";
    set_env("RECORD_INTERRUPT", record.string());
    set_env("IGNORE_SIGNAL", c.ignoring ? std::to_string(c.sent) : "");
    Snapshot before = snapshot(start());
    BackgroundRun codlgen(*this, {"lzh", "zip", old_dir().string()}, root() / "err.txt");
    ASSERT_TRUE(eventually([&] { return !children_of(codlgen.pid()).empty(); }));
    pid_t child = children_of(codlgen.pid())[0];
    ASSERT_TRUE(eventually([&] { return fs::exists(record); })) << "the child never got ready";

    kill(codlgen.pid(), c.sent);

    ASSERT_TRUE(codlgen.ended_within(25)) << "codlgen still waits for its child";
    EXPECT_TRUE(ended_by(codlgen.status(), c.sent)) << codlgen.status();
    EXPECT_EQ(codlgen.err(), "Error: interrupted\n");
    EXPECT_TRUE(kill(child, 0) != 0 && errno == ESRCH) << "the child outlived codlgen";
    EXPECT_EQ(testsupport::read_file(record), c.handed_on == 0 ? "" : std::to_string(c.handed_on) + "\n");
    EXPECT_EQ(changed_entries(before, snapshot(start())), std::vector<std::string>{});
  }
}

// Progress output into a pipe that nobody reads: once it is full, codlgen waits in write. An
// interrupt used to restart that write (SA_RESTART), so the run waited for ever; now the write
// ends, and the run stops as after any interrupt.
TEST_F(OwnedRun, AnInterruptEndsARunThatWaitsForItsOutput) {
  Package package = package_with_two_deltas();
  for (int i = 0; i < 300; ++i) {
    std::string name = "k" + std::to_string(i) + ".txt";
    package.ndx_lines.push_back("  " + name);
    package.old_members.push_back({name, "kept " + std::to_string(i) + "\n"});
  }
  write_package(package);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  Snapshot before = snapshot(start());
  BackgroundRun codlgen(*this, {"lzh", "zip", old_dir().string()}, root() / "err.txt", pipe_ends[1]);
  close(pipe_ends[1]);
  // The kernel names where a process waits.
  fs::path wchan = "/proc/" + std::to_string(codlgen.pid()) + "/wchan";
  auto waits_to_write = [&] { return testsupport::read_file(wchan).find("pipe_write") != std::string::npos; };
  ASSERT_TRUE(eventually(waits_to_write)) << "codlgen never waited to write: " << codlgen.err();

  kill(codlgen.pid(), SIGTERM);

  bool ended = codlgen.ended_within(20);
  close(pipe_ends[0]);
  ASSERT_TRUE(ended) << "codlgen still waits to write";
  EXPECT_TRUE(ended_by(codlgen.status(), SIGTERM)) << codlgen.status();
  std::vector<std::string> errors = lines_of(codlgen.err());
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Error: interrupted");
  EXPECT_EQ(changed_entries(before, snapshot(start())), std::vector<std::string>{});
}

// codlgen killed outright: the kernel ends its child at once (PR_SET_PDEATHSIG), whatever the
// child is. Before, the child went on with its work after codlgen had gone.
TEST_F(OwnedRun, AChildEndsWhenCodlgenIsKilled) {
  OrphansComeHere orphans;
  write_package(package_with_two_deltas());
  fs::path go = root() / "go";
  install(SIGNALLING_TOOL_BINARY, bin(), "PKZIP.EXE");
  set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
  set_env("WAIT_FOR_FILE", go.string());
  BackgroundRun codlgen(*this, {"lzh", "zip", old_dir().string()}, root() / "err.txt");
  // The packer runs its own program by now, past the start shared with codlgen.
  auto packer_runs = [&] {
    std::vector<pid_t> children = children_of(codlgen.pid());
    std::error_code error;
    return !children.empty() &&
           fs::read_symlink("/proc/" + std::to_string(children[0]) + "/exe", error) == fs::canonical(bin() / "PKZIP.EXE");
  };
  ASSERT_TRUE(eventually(packer_runs));
  pid_t packer = children_of(codlgen.pid())[0];

  kill(codlgen.pid(), SIGKILL);
  ASSERT_TRUE(codlgen.ended_within(10));
  int status = 0;
  bool packer_ended = eventually([&] { return waitpid(packer, &status, WNOHANG) == packer; }, 10);
  testsupport::write_file(go, "");
  if (!packer_ended) waitpid(packer, &status, 0);

  EXPECT_TRUE(packer_ended) << "the packer went on after codlgen was killed";
  EXPECT_TRUE(ended_by(status, SIGKILL)) << status << " " << codlgen.err();
  EXPECT_FALSE(fs::exists(start() / "CODL2.ZIP"));
}

// The case with the real stand-ins: codlgen killed while PKZIP.EXE runs zip. The stand-in
// ends with it, removes its private directory and delivers no archive; before, it put the new
// archive in place once zip was done, after codlgen had gone.
TEST_F(OwnedRun, APackStandInDeliversNothingOnceCodlgenIsKilled) {
  OrphansComeHere orphans;
  use_standins(CODLGEN_STANDINS_DIR);
  fs::path tools = root() / "tools", go = root() / "go";
  install(WAITING_TOOL_BINARY, tools, "zip");
  testsupport::write_file(tools / "zip.go", go.string() + "\n");
  set_env("PATH", tools.string() + ":" + bin().string() + ":/usr/bin:/bin");
  Package package = kept_and_added();
  std::string archive = old_archive_of(package, archive_kind("ZIP"));
  write_package(package, "ZIP", &archive);
  BackgroundRun codlgen(*this, {"zip", "zip", old_dir().string()}, root() / "err.txt");
  auto zip_waits = [&] {
    for (const std::string& name : testsupport::list_directory(start()))
      if (name.rfind(".standin-", 0) == 0 && fs::exists(start() / name / "in" / "waiting")) return true;
    return false;
  };
  ASSERT_TRUE(eventually(zip_waits)) << codlgen.err();

  kill(codlgen.pid(), SIGKILL);
  ASSERT_TRUE(codlgen.ended_within(10));
  // Every process of the run ends before zip may go on.
  bool all_ended = eventually([] { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }, 10);
  testsupport::write_file(go, "");
  eventually([] { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }, 30);

  EXPECT_TRUE(all_ended) << "the pack stand-in went on after codlgen was killed";
  EXPECT_FALSE(fs::exists(start() / "CODL2.ZIP"));
  for (const std::string& name : testsupport::list_directory(start()))
    EXPECT_NE(name.rfind(".standin-", 0), 0u) << name << " was left behind";
}

}  // namespace
}  // namespace hardening
