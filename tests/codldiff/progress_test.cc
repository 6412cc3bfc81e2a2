// The progress line of codldiff make: on a terminal once the run takes over a second, nothing
// when the output is not a terminal. The run is made slow by a descriptions file that is a FIFO,
// written only after more than a second.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "codldiff/make_fixture.h"

namespace codldiff_test {
namespace {

using testsupport::describe;

const std::vector<std::string> MAKE_WORDS = {"make", "old", "new", "out", "--old-tag", "9612",
                                             "--new-tag", "9701", "--describe", "descriptions"};

class ProgressTest : public MakeTest {
 protected:
  void SetUp() override {
    MakeTest::SetUp();
    put_old("A.TXT", "one\n");
    put_new("A.TXT", "two\n");
    put_new("B.TXT", "added\n");
    ASSERT_EQ(mkfifo((temp_dir / "descriptions").c_str(), 0600), 0);
  }

  // Opens the FIFO for writing (which waits for codldiff to open it for reading) after more
  // than a second, and writes the descriptions.
  std::thread late_descriptions() {
    std::string fifo = (temp_dir / "descriptions").string();
    return std::thread([fifo] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      const char text[] = "A.TXT the first letter\n";
      ssize_t written = write(fd, text, sizeof text - 1);
      (void)written;
      close(fd);
    });
  }

  struct TerminalRun {
    std::string text;  // all that codldiff wrote to the terminal, both streams
    int exit_code = -1;
  };

  // codldiff make with a pseudo-terminal as its standard output and error stream.
  TerminalRun run_on_terminal() {
    std::string program = codldiff_binary().string();
    std::vector<std::string> words = {program};
    words.insert(words.end(), MAKE_WORDS.begin(), MAKE_WORDS.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string path_variable = "PATH=" + host_path();
    char* envp[] = {path_variable.data(), nullptr};
    std::string dir = temp_dir.path().string();

    TerminalRun run;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
      ADD_FAILURE() << "forkpty failed";
      return run;
    }
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      execve(program.c_str(), argv.data(), envp);
      _exit(127);
    }
    char buffer[4096];
    for (;;) {
      pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, 60000) <= 0) break;  // a safety net against a hung child only
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO once the child is gone
      run.text.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    return run;
  }
};

TEST_F(ProgressTest, ALongRunShowsOneUpdatingLineOnATerminal) {
  std::thread writer = late_descriptions();
  TerminalRun run = run_on_terminal();
  writer.join();

  ASSERT_EQ(run.exit_code, 0) << run.text;
  // Three names: A.TXT, B.TXT and codlings.ndx. Each pass ends with its full count drawn.
  EXPECT_NE(run.text.find("\rcodldiff make: comparing, 3 of 3 members"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find("\rcodldiff make: packing, 3 of 3 members"), std::string::npos) << run.text;
  // The line is blanked and the cursor back at its start before the summary.
  size_t summary = run.text.find("Package in out:");
  ASSERT_NE(summary, std::string::npos) << run.text;
  EXPECT_EQ(run.text[summary - 1], '\r') << run.text;
  EXPECT_EQ(run.text.find("members", summary), std::string::npos) << "a progress line after the summary";
}

TEST_F(ProgressTest, ALongRunShowsNothingWhenTheOutputIsNoTerminal) {
  std::thread writer = late_descriptions();
  testsupport::RunOptions options;
  options.working_dir = temp_dir.path();
  options.environment = {{"PATH", host_path()}};
  auto result = testsupport::run_program(codldiff_binary(), MAKE_WORDS, options);
  writer.join();

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.starts_with("Package in out: 2 changed")) << result.out;
}

}  // namespace
}  // namespace codldiff_test
