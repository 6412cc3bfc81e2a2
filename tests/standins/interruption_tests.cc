// A stand-in's whole life, not only its tool's run: an interrupt at any moment ends it by the
// same signal and leaves nothing of its own behind; it delivers nothing once the program that
// started it has gone; and it works when started with standard descriptors closed.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::read_file;
using testsupport::write_file;

std::vector<std::string> private_dirs(const fs::path& dir) {
  std::vector<std::string> found;
  for (const std::string& name : testsupport::list_directory(dir))
    if (name.rfind(".standin-", 0) == 0) found.push_back(name);
  return found;
}

// The processes that the process pid has as children.
bool has_children(pid_t pid) {
  fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error))
    if (!read_file(task.path() / "children").empty()) return true;
  return false;
}

// A stand-in started in the background with the environment of plain_environment(), its output
// in files, for a test to catch at a chosen moment.
class Background {
 public:
  Background(const std::string& name, const std::vector<std::string>& args, const fs::path& dir,
             const fs::path& output, const std::string& closed = "") {
    std::vector<std::string> words{name};
    words.insert(words.end(), args.begin(), args.end());
    std::string program = standin(name).string();
    std::string path = "PATH=/usr/bin:/bin";
    std::string out = (output.string() + ".out"), err = (output.string() + ".err");
    pid_ = fork();
    if (pid_ != 0) return;
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null_fd = open("/dev/null", O_RDONLY);
    if (out_fd < 0 || err_fd < 0 || null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    for (char digit : closed) close(digit - '0');
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* envp[] = {path.data(), nullptr};
    execve(program.c_str(), argv.data(), envp);
    _exit(127);
  }
  ~Background() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }

  // Stops the stand-in (SIGSTOP) as soon as ready() holds; false when it never did in 30 s.
  bool stop_when(const std::function<bool()>& ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(pid_, SIGSTOP);
    int status = 0;
    return waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }

  // The signal reaches the stopped stand-in the moment it goes on.
  void interrupt(int signal_number) {
    kill(pid_, signal_number);
    kill(pid_, SIGCONT);
  }

  // How it ended; killed after 30 s.
  int wait() {
    int status = 0;
    for (int step = 0; step < 3000; ++step) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the stand-in still ran after 30 s";
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

bool ended_by(int status, int signal_number) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_number && !WCOREDUMP(status);
}

class StandInLife : public testsupport::TempDirTest {
 protected:
  fs::path start = temp_dir / "start";
  fs::path output = temp_dir / "output";
};

// PKZIP.EXE links every listed file into its private directory before zip runs; with many files
// it is caught at it.
TEST_F(StandInLife, BeforeItsToolRunsNothingOfItsOwnIsLeft) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    fs::remove_all(start);
    std::string list;
    for (int i = 0; i < 2000; ++i) {
      std::string name = "F" + std::to_string(i) + ".TXT";
      write_file(start / name, name);
      list += name + "\r\n";
    }
    write_file(start / "codlgen.rsp", list);
    Background packer("PKZIP.EXE", {"-a", "NEW.ZIP", "@codlgen.rsp"}, start, output);

    ASSERT_TRUE(packer.stop_when([&] { return !private_dirs(start).empty(); }));
    ASSERT_FALSE(has_children(packer.pid())) << "caught too late: zip runs already";
    packer.interrupt(signal_number);
    int status = packer.wait();

    EXPECT_TRUE(ended_by(status, signal_number)) << status;
    EXPECT_EQ(private_dirs(start), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(start / "NEW.ZIP"));
    EXPECT_EQ(testsupport::list_directory(start).size(), 2001u);
  }
}

// An unpack stand-in moves the members out of its private directory once the tool is done; caught
// after the first move, it leaves neither its directory nor any member.
TEST_F(StandInLife, AfterItsToolRanNothingOfItsOwnIsLeft) {
  std::vector<CraftedMember> members;
  for (int i = 0; i < 2000; ++i) members.push_back({"M" + std::to_string(i) + ".TXT", "member\n"});
  write_file(temp_dir / "OLD.ZIP", zip_bytes(members));
  for (int signal_number : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    fs::remove_all(start);
    fs::create_directories(start);
    Background unpacker("PKUNZIP.EXE", {"-e", "..\\OLD.ZIP"}, start, output);

    auto moving = [&] {
      for (const std::string& name : testsupport::list_directory(start))
        if (name[0] != '.') return true;
      return false;
    };
    ASSERT_TRUE(unpacker.stop_when(moving));
    ASSERT_FALSE(has_children(unpacker.pid()));
    unpacker.interrupt(signal_number);
    int status = unpacker.wait();

    EXPECT_TRUE(ended_by(status, signal_number)) << status;
    EXPECT_EQ(testsupport::list_directory(start), std::vector<std::string>{});
  }
}

// Its parent gone (the stand-in started by a process that ended while the tool ran), the
// stand-in delivers nothing.
TEST_F(StandInLife, WhenItsParentIsGoneItDeliversNothing) {
  fs::create_directories(start);
  fs::path bin = temp_dir / "bin", go = temp_dir / "go";
  fs::create_directories(bin);
  fs::copy_file(SCRIPTED_TOOL_BINARY, bin / "xdelta3", fs::copy_options::none);
  write_file(bin / "xdelta3.script", "wait-for " + go.string() + "\nsay patched\n");
  write_file(start / "OLD", "old\n");
  write_file(start / "DELTA", "delta\n");
  // The stand-in comes to this process once its parent has gone, so that the test can wait for it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  int pid_pipe[2];
  ASSERT_EQ(pipe(pid_pipe), 0);
  std::string program = standin("MENDO.EXE").string(), path = "PATH=" + bin.string();
  std::string err = (output.string() + ".err");
  // The parent starts the stand-in, and ends once the stand-in's tool runs.
  pid_t parent = fork();
  if (parent == 0) {
    pid_t mendo = fork();
    if (mendo == 0) {
      int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err_fd < 0 || dup2(err_fd, 2) < 0 || chdir(start.c_str()) != 0) _exit(126);
      char* argv[] = {const_cast<char*>("MENDO.EXE"), const_cast<char*>("OLD"), const_cast<char*>("OUT"),
                      const_cast<char*>("DELTA"), nullptr};
      char* envp[] = {path.data(), nullptr};
      execve(program.c_str(), argv, envp);
      _exit(127);
    }
    (void)!write(pid_pipe[1], &mendo, sizeof mendo);
    _exit(tool_of(mendo, bin / "xdelta3") != 0 ? 0 : 1);
  }
  close(pid_pipe[1]);
  pid_t mendo = 0;
  ASSERT_EQ(read(pid_pipe[0], &mendo, sizeof mendo), static_cast<ssize_t>(sizeof mendo));
  close(pid_pipe[0]);
  int parent_status = 0;
  ASSERT_EQ(waitpid(parent, &parent_status, 0), parent);
  ASSERT_TRUE(WIFEXITED(parent_status) && WEXITSTATUS(parent_status) == 0) << "the tool never started";
  write_file(go, "");
  int status = 0;
  EXPECT_EQ(waitpid(mendo, &status, 0), mendo);
  prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(read_file(err), "MENDO.EXE: the program that started it has ended; its result is not delivered\n");
  EXPECT_EQ(snapshot(start), (std::map<std::string, std::string>{{"DELTA", "delta\n"}, {"OLD", "old\n"}}));
}

// Started with a standard descriptor closed, a stand-in still confines and runs its tool: the
// descriptor is not free for the rule set, which the tool's /dev/null input would replace.
TEST_F(StandInLife, StandardDescriptorsClosedAtStartChangeNothing) {
  write_file(temp_dir / "OLD.ZIP", zip_bytes({{"Member.Txt", "member\n"}}));
  for (const char* closed : {"0", "1", "2", "012"}) {
    SCOPED_TRACE(std::string("closed ") + closed);
    fs::remove_all(start);
    fs::create_directories(start);
    Background unpacker("PKUNZIP.EXE", {"-e", "..\\OLD.ZIP"}, start, output, closed);
    int status = unpacker.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << read_file(output.string() + ".err");
    EXPECT_EQ(snapshot(start), (std::map<std::string, std::string>{{"Member.Txt", "member\n"}}));
  }
}

}  // namespace
}  // namespace standin_tests
