/*
 * Creates files that must not exist yet and fills them from a string or from another file. Both
 * public functions open the target exclusively, pass the bytes through one write loop, then close
 * the target and keep the first error met. Any error after the target was created ends in unlink,
 * so a caller finds either a complete file or none.
 */
#include "make_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "regular_files.h"

namespace codldiff {
namespace {

// O_EXCL makes open fail with EEXIST when the path is taken. The callers rely on this: what they
// unlink after a failure is a file they created, not an older one.
int create_new(const std::filesystem::path& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// Writes all of the bytes; the system's reason when it cannot.
std::string write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    // A signal came before any byte was written, so the same bytes are tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::strerror(errno);
    // write may take fewer bytes than asked: of 65536 with 4096 taken, the next round starts 4096
    // further on with 61440 left.
    data += written;
    size -= static_cast<size_t>(written);
  }
  return "";
}

// Closes a file that was written; a file system may report a full disk only here.
std::string close_written(int fd, std::string reason) {
  // A reason from an earlier write is kept, since it names the first failure.
  if (close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
  return reason;
}

}  // namespace

std::string write_new_file(const std::filesystem::path& path, const std::string& text) {
  int fd = create_new(path);
  if (fd < 0) return std::strerror(errno);
  std::string reason = close_written(fd, write_all(fd, text.data(), text.size()));
  if (!reason.empty()) unlink(path.c_str());
  return reason;
}

std::string copy_to_new_file(const std::filesystem::path& source,
                             const std::filesystem::path& target) {
  std::string unreadable;
  int in = open_for_reading(source, unreadable);
  if (in < 0) return "cannot read " + source.string() + ": " + unreadable;
  int out = create_new(target);
  if (out < 0) {
    // The reason is taken before close, which may change errno.
    std::string reason = std::strerror(errno);
    close(in);
    return "cannot write " + target.string() + ": " + reason;
  }
  std::string error;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + source.string() + ": " + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    std::string reason = write_all(out, buffer, static_cast<size_t>(got));
    if (!reason.empty()) {
      error = "cannot write " + target.string() + ": " + reason;
      break;
    }
  }
  close(in);
  std::string reason = close_written(out, "");
  // A read or write error from the loop comes first; the close error counts only when the copy had
  // seemed complete.
  if (error.empty() && !reason.empty()) error = "cannot write " + target.string() + ": " + reason;
  if (!error.empty()) unlink(target.c_str());
  return error;
}

}  // namespace codldiff
