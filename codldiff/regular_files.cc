/*
 * Opens and reads regular files without being held up by other kinds: open_for_reading hands out a
 * descriptor, which the caller must close, and read_whole_file reads it to the end.
 */
#include "regular_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace codldiff {

int open_for_reading(const std::filesystem::path& path, std::string& reason) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait before its type could be
  // checked.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat status {};
  // Asks about the open descriptor, not the path, so the file checked is the one that will be
  // read.
  if (fstat(fd, &status) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    reason = std::strerror(EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
  } else if (fcntl(fd, F_SETFL, 0) != 0) {  // reads of a regular file wait as usual again
    reason = std::strerror(errno);
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::string& reason) {
  int fd = open_for_reading(path, reason);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  ssize_t got;
  do {
    got = read(fd, buffer, sizeof buffer);
    if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
  } while (got > 0 || (got < 0 && errno == EINTR));
  // Taken before close, which may change errno. Bytes read before the error are dropped.
  if (got < 0) reason = std::strerror(errno);
  close(fd);
  if (got < 0) return std::nullopt;
  return bytes;
}

}  // namespace codldiff
