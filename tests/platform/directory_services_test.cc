// What only the POSIX layer does with the directory lock and the removal of entries: the lock
// lasts as long as a child started after it, and a link met in a tree is removed, never followed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forked.h"
#include "in_temp_dir.h"
#include "platform/directory_entries.h"
#include "platform/directory_lock.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platformtest::InTempDir;
using testsupport::list_directory;
using testsupport::read_file;
using testsupport::write_file;

// Whether a process of its own gets the lock on the current directory.
bool lock_is_free() {
  return platformtest::run_forked([] {
           return platform::lock_current_directory() == platform::DirectoryLock::held ? 0 : 1;
         }).code == 0;
}

using DirectoryLock = InTempDir;

// A program the locking process started, still at work after that process was killed, keeps
// the directory locked until it ends too.
TEST_F(DirectoryLock, AChildThatOutlivesItsParentHoldsTheLock) {
  int go_on[2];
  ASSERT_EQ(pipe(go_on), 0);
  pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    if (platform::lock_current_directory() != platform::DirectoryLock::held) _exit(10);
    if (fork() == 0) {
      // A program of its own, as the run's children are, that ends when the test closes the
      // pipe it reads.
      close(go_on[1]);
      if (dup2(go_on[0], STDIN_FILENO) < 0) _exit(11);
      execl("/bin/cat", "cat", static_cast<char*>(nullptr));
      _exit(12);
    }
    raise(SIGKILL);
  }
  close(go_on[0]);
  int status = 0;
  ASSERT_EQ(waitpid(parent, &status, 0), parent);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the parent did not get the lock: " << WEXITSTATUS(status);

  EXPECT_FALSE(lock_is_free());
  close(go_on[1]);
  // The child, orphaned, is not ours to wait for: the lock is free once it has ended.
  bool freed = false;
  for (int tenth = 0; tenth < 100 && !freed; ++tenth) {
    freed = lock_is_free();
    if (!freed) usleep(100000);
  }
  EXPECT_TRUE(freed);
}

using EntryRemoval = InTempDir;

TEST_F(EntryRemoval, ALinkInATreeIsRemovedNeverFollowed) {
  write_file("outside/target.txt", "keep me");
  write_file("outside/dir/inner.txt", "keep me too");
  write_file("d/tree/a.txt", "");
  fs::create_symlink(dir() / "outside/target.txt", "d/tree/file-link");
  fs::create_symlink(dir() / "outside/dir", "d/tree/dir-link");
  fs::create_symlink(dir() / "outside", "d/top-link");
  EXPECT_TRUE(platform::remove_entry("d", "tree"));
  EXPECT_TRUE(platform::remove_entry("d", "top-link"));
  EXPECT_EQ(list_directory("d"), std::vector<std::string>{});
  EXPECT_EQ(read_file("outside/target.txt"), "keep me");
  EXPECT_EQ(read_file("outside/dir/inner.txt"), "keep me too");
}

// An entry's own name may hold a backslash on POSIX: it is taken as one name, not as a path.
TEST_F(EntryRemoval, ANameWithABackslashIsOneName) {
  write_file("d/a\\b", "");
  write_file("d/a/b", "keep me");
  EXPECT_TRUE(platform::remove_entry("d", "a\\b"));
  EXPECT_EQ(list_directory("d"), std::vector<std::string>{"a"});
  EXPECT_EQ(read_file("d/a/b"), "keep me");
}

}  // namespace
