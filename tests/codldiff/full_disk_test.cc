// A package that does not fit where OUT_DIR lies: codldiff make says what the system said, and
// OUT_DIR is left exactly as it was. The full disk is a small tmpfs, mounted in a mount namespace
// of the test's own (an unprivileged user namespace), so nothing outside the test sees it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "codldiff/make_fixture.h"

namespace codldiff_test {
namespace {

using testsupport::read_file;

constexpr int NO_NAMESPACE = 125;  // the exit status of a child that could not set up the disk

bool write_text(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written;
}

// Becomes root of a new user namespace with a mount namespace of its own, and mounts a tmpfs of
// 64 KiB on disk.
bool mount_small_disk(const fs::path& disk) {
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  write_text("/proc/self/setgroups", "deny");
  if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
    return false;
  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  return mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// Everything below dir, one path a line, each directory with a "/".
std::string listing_of(const fs::path& dir) {
  std::string listing;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    listing += fs::relative(entry.path(), dir).string() + (entry.is_directory() ? "/\n" : "\n");
  return listing;
}

struct DiskRun {
  int exit_code = -1;
  std::string out, err;
  std::string before, after;  // what the disk held before and after codldiff ran
};

// In a child: mounts the small disk on root/disk (with an empty OUT_DIR on it when asked), runs
// codldiff make in root with OUT_DIR on the disk, and lists the disk before and after (the disk
// goes away with the child's namespace).
DiskRun make_on_small_disk(const fs::path& root, bool out_dir_exists) {
  fs::path disk = root / "disk";
  fs::create_directory(disk);
  fs::path out = root / "codldiff.out", err = root / "codldiff.err";
  fs::path before = root / "before", after = root / "after";
  std::string program = codldiff_binary().string();
  std::vector<std::string> words = {program, "make", "old", "new", (disk / "out").string(),
                                    "--old-tag", "9612", "--new-tag", "9701"};
  std::string path_variable = "PATH=" + host_path();
  std::string tmpdir_variable = "TMPDIR=" + root.string();

  pid_t child = fork();
  if (child == 0) {
    if (!mount_small_disk(disk)) _exit(NO_NAMESPACE);
    if (out_dir_exists) fs::create_directory(disk / "out");
    std::ofstream(before) << listing_of(disk);
    pid_t grandchild = fork();
    if (grandchild == 0) {
      int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
          chdir(root.c_str()) != 0)
        _exit(126);
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      char* envp[] = {path_variable.data(), tmpdir_variable.data(), nullptr};
      execve(program.c_str(), argv.data(), envp);
      _exit(127);
    }
    int status = 0;
    if (grandchild < 0 || waitpid(grandchild, &status, 0) < 0) _exit(126);
    std::ofstream(after) << listing_of(disk);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
  }
  DiskRun run;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) < 0) return run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (run.exit_code == NO_NAMESPACE) return run;
  run.out = read_file(out);
  run.err = read_file(err);
  run.before = read_file(before);
  run.after = read_file(after);
  return run;
}

class FullDiskTest : public MakeTest, public ::testing::WithParamInterface<bool> {};

// A.TXT fits and is copied first; BIG.DAT does not fit.
TEST_P(FullDiskTest, LeavesOutDirAsItWasAndNamesTheCause) {
  bool out_dir_exists = GetParam();
  put_new("A.TXT", "a small member, copied before the disk is full\n");
  put_new("BIG.DAT", std::string(200 * 1024, 'x'));

  DiskRun run = make_on_small_disk(temp_dir.path(), out_dir_exists);

  if (run.exit_code == NO_NAMESPACE) GTEST_SKIP() << "no unprivileged user namespaces here";
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "codldiff make: cannot write " + (temp_dir / "disk/out/BIG.DAT").string() +
                         ": No space left on device\ncodldiff make: nothing written\n");
  EXPECT_EQ(run.before, out_dir_exists ? "out/\n" : "");
  EXPECT_EQ(run.after, run.before);
}

INSTANTIATE_TEST_SUITE_P(OutDir, FullDiskTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("ExistsEmpty") : std::string("IsMadeByCodldiff");
});

}  // namespace
}  // namespace codldiff_test
