// With a controlling terminal and standard output redirected to a file, the lines printed after
// the delta loop go to the terminal: standard output is reopened on "CON" there.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "support/update_package.h"

namespace rebuild_test {

using namespace update_package;
namespace {

struct TerminalRun {
  std::string terminal_text;  // everything the child wrote to the terminal
  int exit_code = -1;
};

// Runs codlgen_test_settings in start/ with a pseudo-terminal as its controlling terminal, its
// error stream on the terminal and its standard output in stdout_file.
TerminalRun run_on_terminal(UpdatePackageTest& test, const std::vector<std::string>& args,
                            const fs::path& stdout_file) {
  std::string program = testsupport::codlgen_test_settings_binary().string();
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : test.environment()) env_texts.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string start = test.start().string();
  std::string out_path = stdout_file.string();

  TerminalRun result;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed";
    return result;
  }
  if (pid == 0) {
    // forkpty made the terminal the controlling one and the standard streams; move stdout away.
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0 || chdir(start.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  char buffer[4096];
  for (;;) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, 120000) <= 0) break;  // a safety net against a hung child only
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child and every holder of the terminal are gone
    result.terminal_text.append(buffer, static_cast<size_t>(got));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

struct TerminalCase {
  std::string name;
  Package package;
  std::string terminal_lines;  // what must follow on the terminal, in this order
};

void PrintTo(const TerminalCase& terminal_case, std::ostream* out) { *out << terminal_case.name; }

Package package_without_changes() {
  Package package;
  package.ndx_lines = {"  alpha.txt"};
  package.old_members = {{"alpha.txt", "alpha, kept\n"}};
  return package;
}

class TerminalTest : public UpdatePackageTest, public ::testing::WithParamInterface<TerminalCase> {};

// Standard output is reopened on the console after the delta loop even when no line asked for a
// delta.
TEST_P(TerminalTest, ValidatedLinesGoToTheTerminalWhenStandardOutputWasRedirected) {
  write_package(GetParam().package);
  fs::path redirected = root() / "redirected.out";

  TerminalRun result = run_on_terminal(*this, {"lzh", "zip", old_dir().string()}, redirected);

  ASSERT_EQ(result.exit_code, 0) << result.terminal_text;
  EXPECT_EQ(testsupport::read_file(redirected),
            "Reading CODLINGS.NDX - CODLINGS.NDX validated\n"
            "Reading CODLINGS.OLD - CODLINGS.OLD validated\n"
            "Reading CODLINGS.NEW - CODLINGS.NEW validated\n"
            "fake archiver at work\n");
  EXPECT_NE(result.terminal_text.find(GetParam().terminal_lines), std::string::npos)
      << result.terminal_text;
  EXPECT_EQ(result.terminal_text.find("fake applier at work"), std::string::npos);
  // The pack program runs with standard output on the console device too.
  EXPECT_EQ(fake_runs().back().stdout_target, "/dev/tty");
}

// The terminal turns each line feed into a carriage return and a line feed.
INSTANTIATE_TEST_SUITE_P(
    Editions, TerminalTest,
    ::testing::Values(TerminalCase{"WithAChangedMember", standard_package(),
                                   "Applying deltas to: beta.txt\r\n"
                                   "Old: alpha.txt     validated\r\n"
                                   "Old: beta.txt      validated\r\n"
                                   "Old: gamma.dat     validated\r\n"
                                   "Old: omega.txt     validated\r\n"
                                   "New: beta.txt      validated\r\n"
                                   "New: delta.txt     validated\r\n"
                                   "fake archiver at work\r\n"},
                      TerminalCase{"WithoutChanges", package_without_changes(),
                                   "Old: alpha.txt     validated\r\nfake archiver at work\r\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rebuild_test
