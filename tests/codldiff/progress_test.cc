// The progress line of codldiff make: on a terminal once the run takes over a second, nothing
// when the output is not a terminal. The run is made slow by an xdelta3 found first along PATH
// that waits more than a second before it does its work.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codldiff/make_fixture.h"

namespace codldiff_test {
namespace {

using testsupport::describe;

const std::vector<std::string> MAKE_WORDS = {"make", "old", "new", "out", "--old-tag", "9612",
                                             "--new-tag", "9701", "--describe", "descriptions"};

class ProgressTest : public MakeTest {
 protected:
  fs::path bin = temp_dir / "bin";

  void SetUp() override {
    MakeTest::SetUp();
    put_old("A.TXT", "one\n");
    put_new("A.TXT", "two\n");
    put_new("B.TXT", "added\n");
    testsupport::write_file(temp_dir / "descriptions", "A.TXT the first letter\n");
    fs::create_directories(bin);
    fs::copy_file(MEDDLING_XDELTA3_BINARY, bin / "xdelta3");
  }
  std::string path() const { return bin.string() + ":" + host_path(); }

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
    std::string path_variable = "PATH=" + path();
    char delay[] = "XDELTA3_DELAY_MS=1200";
    char* envp[] = {path_variable.data(), delay, nullptr};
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
  TerminalRun run = run_on_terminal();

  ASSERT_EQ(run.exit_code, 0) << run.text;
  // Three names: A.TXT, B.TXT and codlings.ndx. The packing pass, which waits for xdelta3,
  // ends with its full count drawn.
  EXPECT_NE(run.text.find("\rcodldiff make: packing, 3 of 3 members"), std::string::npos) << run.text;
  // The line is blanked and the cursor back at its start before the summary.
  size_t summary = run.text.find("Package in out:");
  ASSERT_NE(summary, std::string::npos) << run.text;
  EXPECT_EQ(run.text[summary - 1], '\r') << run.text;
  EXPECT_EQ(run.text.find("members", summary), std::string::npos) << "a progress line after the summary";
}

TEST_F(ProgressTest, ALongRunShowsNothingWhenTheOutputIsNoTerminal) {
  testsupport::RunOptions options;
  options.working_dir = temp_dir.path();
  options.environment = {{"PATH", path()}, {"XDELTA3_DELAY_MS", "1200"}};
  auto result = testsupport::run_program(codldiff_binary(), MAKE_WORDS, options);

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.starts_with("Package in out: 2 changed")) << result.out;
}

}  // namespace
}  // namespace codldiff_test
