// Host files on POSIX: file descriptors, every one opened close-on-exec.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_handle.h"
#include "platform/posix/host_path-posix.h"
#include "platform/posix/system_calls-posix.h"

namespace platform::host {
namespace {

int descriptor(FileHandle file) { return static_cast<int>(file); }

// A descriptor at 0, 1 or 2 would stand in for a standard stream (when the program was started
// without one), so a file opened there is moved above them.
int above_standard_streams(int fd) {
  if (fd > 2) return fd;
  int moved = sys::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int error = errno;
  sys::close(fd);
  errno = error;
  return moved;
}

}  // namespace

FileHandle open_file(const char* dos_path, bool writing) {
  HostPath host;
  if (!to_host_path(dos_path, host)) return no_file;
  // A file is never written through a symbolic link: the link could lead the write out of the
  // directory the name is in (a link that came with an unpacked update package, say). Nor does the
  // open ever wait on what the name holds: a FIFO's open waits for its other end (for ever, as a
  // rule), and a device may be read without end, so the open does not block and only a regular
  // file is kept.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
              (writing ? O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW : O_RDONLY);
  int fd = sys::open(host.text, flags, 0666);
  if (fd < 0) return no_file;
  struct stat info {};
  int error = 0;
  if (sys::fstat(fd, &info) != 0)
    error = errno;
  else if (!S_ISREG(info.st_mode))
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  else if (sys::fcntl(fd, F_SETFL, 0) != 0)  // reads and writes of the file wait as usual again
    error = errno;
  if (error != 0) {
    sys::close(fd);
    errno = error;
    return no_file;
  }
  fd = above_standard_streams(fd);
  return fd < 0 ? no_file : fd;
}

ptrdiff_t read_file(FileHandle file, void* buffer, size_t count) {
  ssize_t got;
  do {
    got = sys::read(descriptor(file), buffer, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool write_file(FileHandle file, const void* data, size_t count) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    ssize_t written = sys::write(descriptor(file), bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

bool close_file(FileHandle file) { return sys::close(descriptor(file)) == 0; }

bool seek_file(FileHandle file, long offset) {
  return sys::lseek(descriptor(file), offset, SEEK_SET) >= 0;
}

long long file_length(FileHandle file) {
  struct stat info;
  if (sys::fstat(descriptor(file), &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

}  // namespace platform::host
