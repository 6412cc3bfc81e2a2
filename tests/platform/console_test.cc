// Standard output moves between devices in the process itself, so every test body here runs in a
// forked child in a session of its own, which has no controlling terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "forked.h"
#include "in_temp_dir.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

using platformtest::InTempDir;
using platformtest::run_forked;
using testsupport::read_file;

// Points descriptor 1 (and 2 when both is set) at a file, as a shell redirection would.
bool redirect_to(const char* file, bool both) {
  int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0666);
  if (fd < 0 || dup2(fd, 1) < 0 || (both && dup2(fd, 2) < 0)) return false;
  close(fd);
  return true;
}

int run_probe(const char* action, const char* value) {
  const char* argv[] = {"probe", action, value, nullptr};
  platform::ChildOutcome outcome = platform::run_program(PLATFORM_PROBE, argv);
  return outcome.kind == platform::ChildOutcome::exited ? outcome.code : 99;
}

using Console = InTempDir;

TEST_F(Console, ConWithoutTerminalIsTheOriginalStdoutAndChildrenInheritEachDevice) {
  auto result = run_forked([] {
    if (!redirect_to("out.txt", false)) return 10;
    platform::print_out("before\n");
    if (!platform::reopen_stdout("NUL") || !platform::stdout_on_null()) return 11;
    platform::print_out("on null\n");
    if (run_probe("out", "child on null") != 0) return 12;
    if (!platform::reopen_stdout("CON") || platform::stdout_on_null()) return 13;
    platform::print_out("after\n");
    if (run_probe("out", "child on con") != 0) return 14;
    platform::flush_out();
    return 0;
  });
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.code, 0);
  // "after" reaches the file before the child's line: standard output is flushed before a start.
  EXPECT_EQ(read_file("out.txt"), "before\nafter\nchild on con\n");
}

TEST_F(Console, ErrorStreamWaitsForStandardOutput) {
  auto result = run_forked([] {
    if (!redirect_to("both.txt", true)) return 10;
    platform::print_out("1 out\n");
    platform::print_err("2 err %d\n", 2);
    platform::print_out("3 out\n");
    platform::write_err("4 err\n");
    platform::print_out("5 out\n");
    platform::flush_out();
    return 0;
  });
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(read_file("both.txt"), "1 out\n2 err 2\n3 out\n4 err\n5 out\n");
}

TEST_F(Console, OnlyTheTwoDevicesAreKnown) {
  auto result = run_forked([] {
    if (!redirect_to("out.txt", false)) return 10;
    for (const char* device : {"PRN", "nul", "CON:", "out.txt"}) {
      if (platform::reopen_stdout(device)) return 11;
    }
    platform::print_out("still here\n");
    platform::flush_out();
    return 0;
  });
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(read_file("out.txt"), "still here\n");
}

// Without a standard output at the start, the device opened for "NUL" lands on descriptor 1 and
// must stay there, inheritable.
TEST_F(Console, NulWhenStartedWithoutStandardOutput) {
  auto result = run_forked([] {
    close(1);
    if (!platform::reopen_stdout("NUL") || fcntl(1, F_GETFD) != 0) return 10;
    return run_probe("out", "discarded");
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
}

// Makes a new pseudo-terminal the controlling terminal of this session; returns its master side.
int take_pseudo_terminal() {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const char* name = ptsname(master);
  int terminal =
      name ? open(name, O_RDWR) : -1;  // a session leader's first terminal becomes its own
  if (terminal < 0) return -1;
  close(terminal);
  return master;
}

TEST_F(Console, ConWithTerminalIsTheTerminal) {
  auto result = run_forked([] {
    int master = take_pseudo_terminal();
    if (master < 0) return 10;
    if (!redirect_to("out.txt", false)) return 11;
    if (!platform::reopen_stdout("CON")) return 12;
    platform::print_out("on the terminal\n");
    platform::flush_out();
    char seen[64];
    ssize_t got = read(master, seen, sizeof seen);
    // The terminal turns the line feed into CR LF on its way out.
    return got > 0 && std::string(seen, static_cast<size_t>(got)) == "on the terminal\r\n" ? 0 : 13;
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(read_file("out.txt"), "");
}

// The layer's own descriptors, the kept original standard output among them, stay out of children.
TEST_F(Console, ChildSeesOnlyTheStandardDescriptors) {
  testsupport::write_file("index.txt", "x");
  auto result = run_forked([] {
    close_range(3, ~0U, 0);
    if (!redirect_to("out.txt", false)) return 10;
    if (platform::open_stream("index.txt", "r") == nullptr) return 11;
    if (!platform::reopen_stdout("NUL") || !platform::reopen_stdout("CON")) return 12;
    return run_probe("fds", "fds.txt");
  });
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(read_file("fds.txt"), "");
}

}  // namespace
