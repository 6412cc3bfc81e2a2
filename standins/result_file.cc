#include "result_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "failure.h"
#include "place_file.h"

namespace standins {
namespace {

constexpr mode_t file_mode = 0666;  // less the umask, as any program creates its files

// The descriptor's file through /proc, the one way an unprivileged process can name it.
std::string proc_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in dir, or -1 where the file system has none or /proc cannot name it.
int unnamed_file(const std::filesystem::path& dir) {
#ifdef CODLGEN_TEST_ONLY_NO_UNNAMED_FILES
  // A test-only build: as on a file system without such files.
  (void)dir;
  return -1;
#endif
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, file_mode);
  if (fd < 0) return -1;
  if (access(proc_name(fd).c_str(), F_OK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ResultFile::ResultFile(const std::filesystem::path& dir) : fd_(unnamed_file(dir)) {
  if (fd_ >= 0) return;
  work_ = std::make_unique<PrivateDir>(dir);
  std::filesystem::path file = *work_ / "out";
  fd_ = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file_mode);
  if (fd_ < 0) fail("cannot create " + file.string() + ": " + std::strerror(errno));
}

ResultFile::~ResultFile() {
  if (fd_ >= 0) close(fd_);
}

void ResultFile::place_as(const std::filesystem::path& name) {
  if (work_) {
    place_file(*work_ / "out", name);
    return;
  }
  // A link is made only where no entry of that name exists, so nothing is replaced.
  if (linkat(AT_FDCWD, proc_name(fd_).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  if (errno == EEXIST) fail(name.string() + " exists already");
  fail("cannot write " + name.string() + ": " + std::strerror(errno));
}

}  // namespace standins
