/*
 * Opens, reads and copies files by path, refusing whatever is not a regular file. Reading a whole
 * file and copying one both start from the same checked open, then move the bytes in chunks of at
 * most 64 KiB, repeating calls that a signal interrupted.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"

namespace standins {
namespace {

bool write_all(int fd, const char* data, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, data, count);
    if (written < 0 && errno == EINTR) continue;
    // A write may take fewer bytes than asked; the loop goes on with the rest.
    if (written <= 0) return false;
    data += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

// Reads into buffer; -1 on an error.
ssize_t read_some(int fd, char* buffer, size_t size) {
  ssize_t got;
  do {
    got = read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool copy_bytes(int in, int out) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = read_some(in, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!write_all(out, buffer, static_cast<size_t>(got))) return false;
  }
}

}  // namespace

int open_regular_file(const std::filesystem::path& path) noexcept {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  // Checked on the descriptor, so a name replaced meanwhile cannot matter. Setting the flags to 0
  // then clears O_NONBLOCK for later reads.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    int error = S_ISREG(status.st_mode) ? errno : EINVAL;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  int fd = open_regular_file(path);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  ssize_t got;
  while ((got = read_some(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
  close(fd);
  if (got < 0) return std::nullopt;
  return bytes;
}

void copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  int in = open_regular_file(from);
  struct stat status {};
  if (in < 0 || fstat(in, &status) != 0) {
    if (in >= 0) close(in);
    fail("cannot read " + from.string());
  }
  // O_EXCL refuses an existing entry, so the unlink below only follows a creation made here.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
  if (out < 0) {
    close(in);
    fail("cannot write " + to.string());
  }
  // The times are set after the last write, which would otherwise change the modification time
  // again.
  const timespec times[2] = {status.st_atim, status.st_mtim};
  bool copied = copy_bytes(in, out) && futimens(out, times) == 0;
  close(in);
  // Closing can still report a failed write, so it counts against the copy.
  if (close(out) != 0) copied = false;
  if (!copied) {
    unlink(to.c_str());
    fail("cannot copy " + from.string() + " to " + to.string());
  }
}

}  // namespace standins
