// The progress line of codldiff make: on a terminal once the run takes over a second, nothing
// when the output is not a terminal. The run is made slow by an xdelta3 found first along PATH
// that waits more than a second before it does its work, or, where this process may watch the
// opens of a file, by holding codldiff's open of the descriptions file, before the first pass.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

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

  // codldiff make with a pseudo-terminal as its standard output and error stream; each open of
  // the file held_open (when it is a descriptor of fanotify watching it) waits 1.2 s. Otherwise
  // xdelta3 takes that long.
  TerminalRun run_on_terminal(int held_open) {
    std::string program = codldiff_binary().string();
    std::vector<std::string> words = {program};
    words.insert(words.end(), MAKE_WORDS.begin(), MAKE_WORDS.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string path_variable = "PATH=" + path();
    char delay[] = "XDELTA3_DELAY_MS=1200";
    char* envp[] = {path_variable.data(), held_open < 0 ? delay : nullptr, nullptr};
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
      pollfd fds[] = {{master, POLLIN, 0}, {held_open, POLLIN, 0}};
      if (poll(fds, held_open < 0 ? 1 : 2, 60000) <= 0) break;  // a safety net against a hung child only
      if (fds[1].revents & POLLIN) {
        hold_the_opens(held_open);
        continue;
      }
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO once the child is gone
      run.text.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    // Given up on (after a minute of silence), it is ended rather than waited for.
    if (waitpid(pid, &status, WNOHANG) != pid) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    close(master);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    return run;
  }

  // Lets the opens that wait go on, 1.2 s after they began.
  static void hold_the_opens(int watch) {
    alignas(fanotify_event_metadata) char events[4096];
    ssize_t got = read(watch, events, sizeof events);
    if (got <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    auto* event = reinterpret_cast<fanotify_event_metadata*>(events);
    for (; FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
      fanotify_response allow{event->fd, FAN_ALLOW};
      ssize_t written = write(watch, &allow, sizeof allow);
      (void)written;
      close(event->fd);
    }
  }
};

// A watch on the opens of a file whose every open waits for this process to let it go on; -1
// where this process may not watch them so (it needs CAP_SYS_ADMIN).
class OpensHeld {
 public:
  explicit OpensHeld(const fs::path& file) : fd_(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY)) {
    if (fd_ >= 0 && fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~OpensHeld() {
    if (fd_ >= 0) close(fd_);
  }
  OpensHeld(const OpensHeld&) = delete;
  OpensHeld& operator=(const OpensHeld&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST_F(ProgressTest, ALongRunShowsOneUpdatingLineOnATerminal) {
  // Held before the first pass, the run shows both passes; otherwise only the packing one, which
  // waits for xdelta3.
  OpensHeld descriptions(temp_dir / "descriptions");
  TerminalRun run = run_on_terminal(descriptions.fd());

  ASSERT_EQ(run.exit_code, 0) << run.text;
  // Three names: A.TXT, B.TXT and codlings.ndx. Each pass ends with its full count drawn.
  if (descriptions.fd() >= 0) {
    EXPECT_NE(run.text.find("\rcodldiff make: comparing, 3 of 3 members"), std::string::npos) << run.text;
  } else {
    std::cout << "[ NOTE     ] the comparing pass is not seen: this process may not hold the opens of a file\n";
  }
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
