#include "platform/testing/hooks.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "forked.h"
#include "in_temp_dir.h"
#include "platform/directory_entries.h"
#include "platform/directory_lock.h"
#include "platform/disk_flush.h"
#include "platform/interrupts.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platformtest::InTempDir;
using testsupport::write_file;

class FaultInjection : public InTempDir {
 protected:
  void SetUp() override { write_file("file.txt", "line\n"); }
  void TearDown() override { platform::testing::reset(); }
};

// One use of an operation through the layer; true when it succeeded.
bool open_once() {
  platform::Stream* stream = platform::open_stream("file.txt", "r");
  return stream != nullptr && platform::close_stream(stream);
}
bool read_once() {
  platform::Stream* stream = platform::open_stream("file.txt", "rb");
  char buffer[16];
  bool read = stream != nullptr && platform::read_line(stream, buffer, sizeof buffer) > 0;
  if (stream != nullptr) platform::close_stream(stream);
  return read;
}
bool write_once() {
  platform::Stream* stream = platform::open_stream("out.txt", "w");
  return stream != nullptr && platform::write_text(stream, "x\n") && platform::close_stream(stream);
}
bool close_once() {
  platform::Stream* stream = platform::open_stream("file.txt", "r");
  return stream != nullptr && platform::close_stream(stream);
}
bool rename_once() {
  write_file("from.txt", "");
  return platform::rename_replace("from.txt", "to.txt");
}
bool unlink_once() {
  write_file("doomed.txt", "");
  return platform::delete_file("doomed.txt");
}
bool mkdir_once() {
  bool made = platform::make_directory("made");
  fs::remove("made");
  return made;
}
bool rmdir_once() {
  fs::create_directory("gone");
  return platform::remove_directory("gone");
}
bool spawn_once() {
  const char* argv[] = {"probe", "exit", "0", nullptr};
  return platform::run_program(PLATFORM_PROBE, argv).kind == platform::ChildOutcome::exited;
}

TEST_F(FaultInjection, OnlyTheNthCallOfTheOperationFails) {
  struct Case {
    const char* op;
    std::function<bool()> use;
  } cases[] = {
      {"open", open_once},   {"read", read_once},     {"write", write_once},
      {"close", close_once}, {"rename", rename_once}, {"unlink", unlink_once},
      {"mkdir", mkdir_once}, {"rmdir", rmdir_once},   {"spawn", spawn_once},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::testing::fail_call(c.op, 2, EIO)) << c.op;
    EXPECT_TRUE(c.use()) << c.op << ": first call";
    EXPECT_FALSE(c.use()) << c.op << ": second call";
    EXPECT_TRUE(c.use()) << c.op << ": third call";
    platform::testing::reset();
  }
}

// Each call of the layer fails where it is made: the use of the layer that makes the planned
// call reports the failure. nth picks the call that matters where a use makes several (a name is
// resolved with an lstat of its own before the lstat that the use asks for).
TEST_F(FaultInjection, EverySystemCallOfTheLayerCanFail) {
  fs::create_directory("sub");
  write_file("prog", "");
  fs::permissions("prog", fs::perms::owner_all);
  auto emptied = [](const char* name) {
    write_file(std::string("w/") + name, "");
    platform::delete_matching_files("w", "*.*");
    bool gone = !fs::exists(std::string("w/") + name);
    fs::remove_all("w");
    return gone;
  };
  auto seek_once = [] {
    platform::Stream* stream = platform::open_stream("file.txt", "rb");
    bool sought = stream != nullptr && platform::seek_to(stream, 2);
    if (stream != nullptr) platform::close_stream(stream);
    return sought;
  };
  // With descriptor 0 closed, a file opened there is moved above the standard descriptors.
  auto open_on_closed_stdin = [] {
    int saved = dup(0);
    close(0);
    bool opened = open_once();
    dup2(saved, 0);
    close(saved);
    return opened;
  };
  auto chdir_once = [] {
    bool changed = platform::change_directory("SUB");
    bool inside = fs::current_path().filename() == "sub";
    if (inside) fs::current_path("..");
    return changed && inside;
  };
  auto tree_removed = [] {
    write_file("tree/sub/file.txt", "");
    return platform::remove_entry(".", "tree") && !fs::exists("tree");
  };
  auto wait_once = [] {
    const char* argv[] = {"probe", "exit", "0", nullptr};
    return platform::run_program(PLATFORM_PROBE, argv).kind == platform::ChildOutcome::exited;
  };
  struct Case {
    const char* op;
    int nth;
    std::function<bool()> use;
  } cases[] = {
      {"lstat", 2, [] { return platform::entry_exists("file.txt"); }},
      {"stat", 1, [] { return platform::is_program_file("prog"); }},
      {"access", 1, [] { return platform::is_program_file("prog"); }},
      {"fstat", 1, open_once},
      {"lseek", 1, seek_once},
      {"fcntl", 1, open_on_closed_stdin},
      {"chdir", 1, chdir_once},
      {"opendir", 1, [&] { return emptied("a"); }},
      {"readdir", 1, [&] { return emptied("a"); }},
      {"fstatat", 1, [&] { return emptied("a"); }},
      {"waitpid", 1, wait_once},
      {"fsync", 1, [] { return platform::flush_to_disk("file.txt"); }},
      {"openat", 1, tree_removed},
      {"fdopendir", 1, tree_removed},
      {"rmdir", 1, tree_removed},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.use()) << c.op << ": without a planned failure";
    ASSERT_TRUE(platform::testing::fail_call(c.op, c.nth, EIO)) << c.op;
    EXPECT_FALSE(c.use()) << c.op << ": planned failure";
    EXPECT_TRUE(platform::testing::planned_failure_happened()) << c.op;
    EXPECT_TRUE(c.use()) << c.op << ": after it";
    platform::testing::reset();
  }
}

// Standard output moves to a device with dup2; when that fails, it stays where it was.
TEST_F(FaultInjection, StandardOutputStaysWhenItCannotBeMoved) {
  auto result = platformtest::run_forked([] {
    platform::testing::fail_call("dup2", 1, EIO);
    if (platform::reopen_stdout("NUL") || platform::stdout_on_null()) return 10;
    return platform::testing::planned_failure_happened() ? 0 : 11;
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
}

// Without RENAME_NOREPLACE the rename falls back to a hard link; a failing link renames nothing.
TEST_F(FaultInjection, FailingLinkOfTheRenameFallbackLeavesBothNames) {
  write_file("from", "new");
  ASSERT_TRUE(platform::testing::fail_call("rename", 1, EINVAL));
  ASSERT_TRUE(platform::testing::fail_call("link", 1, EIO));
  EXPECT_FALSE(platform::rename_no_replace("from", "to"));
  EXPECT_TRUE(platform::testing::planned_failure_happened());
  EXPECT_TRUE(fs::exists("from"));
  EXPECT_FALSE(fs::exists("to"));
}

// The calls that end the process go through the table too. When the raise that ends an
// interrupted run by its signal fails, the process still ends, with the exit code a shell gives a
// program that the signal ended.
TEST_F(FaultInjection, AnInterruptedEndWhoseRaiseFailsStillEnds) {
  auto result = platformtest::run_forked([] {
    platform::catch_interrupts([] { platform::end_by_interrupt(); });
    if (!platform::testing::fail_call("raise", 1, EIO)) return 10;
    std::raise(SIGTERM);
    platform::interrupt_point();
    return 11;
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 128 + SIGTERM);
}

// A lock that the host refuses for another reason than another holder is no lock at all.
TEST_F(FaultInjection, ALockThatFailsIsUnavailable) {
  auto result = platformtest::run_forked([] {
    if (!platform::testing::fail_call("flock", 1, ENOLCK)) return 10;
    if (platform::lock_current_directory() != platform::DirectoryLock::unavailable) return 11;
    return platform::testing::planned_failure_happened() ? 0 : 12;
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
}

// A watching test hears of each call before it is made, with the path it names.
TEST_F(FaultInjection, AnObserverHearsOfEveryCallWithItsPath) {
  static std::vector<std::string> heard;
  heard.clear();
  platform::testing::observe_calls([](const char* op, const char* path) {
    heard.push_back(std::string(op) + " " + (path ? path : "-"));
  });
  write_file("from.txt", "");
  bool renamed = platform::rename_replace("from.txt", "to.txt");
  platform::Stream* stream = platform::open_stream("to.txt", "rb");
  if (stream != nullptr) platform::close_stream(stream);
  platform::testing::observe_calls(nullptr);
  bool quiet = platform::entry_exists("to.txt");
  ASSERT_TRUE(renamed && stream != nullptr && quiet);
  // In this order, among the lookups of the names; nothing after the observer is gone.
  std::vector<std::string> expected = {"rename to.txt", "open to.txt", "close -"};
  auto next = heard.begin();
  for (const std::string& call : expected) {
    next = std::find(next, heard.end(), call);
    ASSERT_NE(next, heard.end()) << call;
  }
  EXPECT_EQ(heard.back(), "close -");
}

TEST_F(FaultInjection, HappenedTellsWhetherThePlannedCallWasMade) {
  ASSERT_TRUE(platform::testing::fail_call("open", 2, EIO));
  EXPECT_TRUE(open_once());
  EXPECT_FALSE(platform::testing::planned_failure_happened());
  EXPECT_FALSE(open_once());
  EXPECT_TRUE(platform::testing::planned_failure_happened());
  EXPECT_TRUE(open_once());
  EXPECT_TRUE(platform::testing::planned_failure_happened()) << "it stays told until the next plan";
  ASSERT_TRUE(platform::testing::fail_call("open", 1, EIO));
  EXPECT_FALSE(platform::testing::planned_failure_happened());
  platform::testing::reset();
  EXPECT_FALSE(platform::testing::planned_failure_happened());
}

// With failures of two calls planned, the second failure counts as much as the first.
TEST_F(FaultInjection, HappenedWaitsForEveryPlannedFailure) {
  ASSERT_TRUE(platform::testing::fail_call("open", 1, EIO));
  ASSERT_TRUE(platform::testing::fail_call("rename", 1, EIO));
  EXPECT_FALSE(open_once());
  EXPECT_FALSE(platform::testing::planned_failure_happened()) << "the rename has not failed yet";
  EXPECT_FALSE(rename_once());
  EXPECT_TRUE(platform::testing::planned_failure_happened());
}

// The exit hook comes after the exit handlers and the streams; the process ends when it returns,
// and a hook that throws keeps the process going.
TEST_F(FaultInjection, ExitHookRunsLastAndMayKeepTheProcess) {
  static auto append = [](const char* text) {
    if (FILE* file = std::fopen("order.txt", "a")) {
      std::fputs(text, file);
      std::fclose(file);
    }
  };
  auto returning = platformtest::run_forked([] {
    platform::register_exit_handler([] { append("handler "); });
    platform::testing::set_exit_hook([](int status) { append(status == 7 ? "hook(7)" : "hook(?)"); });
    platform::Stream* stream = platform::open_stream("stream.txt", "w");
    if (stream == nullptr || !platform::write_text(stream, "buffered")) return 10;
    platform::exit_process(7);
  });
  ASSERT_TRUE(returning.exited);
  EXPECT_EQ(returning.code, 7);
  EXPECT_EQ(testsupport::read_file("order.txt"), "handler hook(7)");
  EXPECT_EQ(testsupport::read_file("stream.txt"), "buffered");

  auto throwing = platformtest::run_forked([] {
    platform::testing::set_exit_hook([](int status) { throw status; });
    try {
      platform::exit_process(3);
    } catch (int status) {
      return 40 + status;
    }
  });
  ASSERT_TRUE(throwing.exited);
  EXPECT_EQ(throwing.code, 43);
}

TEST_F(FaultInjection, FailureCarriesTheGivenError) {
  ASSERT_TRUE(platform::testing::fail_call("open", 1, EMFILE));
  errno = 0;
  EXPECT_EQ(platform::open_stream("file.txt", "r"), nullptr);
  EXPECT_EQ(errno, EMFILE);
}

TEST_F(FaultInjection, ResetAndBadRequests) {
  ASSERT_TRUE(platform::testing::fail_call("open", 1, EIO));
  platform::testing::reset();
  EXPECT_TRUE(open_once());
  EXPECT_FALSE(platform::testing::fail_call("fdatasync", 1, EIO));
  EXPECT_FALSE(platform::testing::fail_call("open", 0, EIO));
  EXPECT_FALSE(platform::testing::fail_call("_exit", 1, EIO)) << "it ends the process: it cannot fail";
  EXPECT_TRUE(open_once());
}

}  // namespace
